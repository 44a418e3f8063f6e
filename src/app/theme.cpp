/*
 * Supplies the fonts and colours the interface draws with. The family of the title font is a
 * shared variable, which registerFonts() replaces once the kit's font has loaded; a QFont made by
 * title() before that call keeps the earlier family.
 */
#include "app/theme.h"

#include "model/paths.h"

#include <QFontDatabase>

namespace kvn::Theme {

namespace {
QString g_titleFontName = QStringLiteral("Helvetica-Bold");
}

QString titleFontName() { return g_titleFontName; }
void setTitleFontName(const QString& name) { g_titleFontName = name; }

QColor accent() { return QColor::fromRgbF(0.36f, 0.78f, 1.0f, 1.0f); }
QColor panel() { return QColor::fromRgbF(0, 0, 0, 0.55f); }

QFont title(qreal pointSize) {
    QFont f(g_titleFontName);
    f.setPointSizeF(pointSize);
    f.setWeight(QFont::Bold);
    return f;
}

QFont system(qreal pointSize, QFont::Weight weight, bool monospaced) {
    QFont f = monospaced ? QFontDatabase::systemFont(QFontDatabase::FixedFont)
                         : QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    f.setPointSizeF(pointSize);
    f.setWeight(weight);
    return f;
}

void registerFonts() {
    const int id = QFontDatabase::addApplicationFont(Paths::launcherAssets() + "/Baloo2-Bold.ttf");
    // A negative id means the font file could not be loaded, and the family already set stays in
    // use.
    if (id < 0) return;
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    // Fonts are looked up by the family name recorded inside the file, which need not match the
    // file's own name.
    if (!families.isEmpty()) g_titleFontName = families.first();
}

QColor green() { return QColor(0x32, 0xD7, 0x4B); }
QColor orange() { return QColor(0xFF, 0x9F, 0x0A); }
QColor white(qreal opacity) { return QColor::fromRgbF(1, 1, 1, static_cast<float>(opacity)); }

}  // namespace kvn::Theme
