#include "gui/widgets/theme.h"

#include "core/model/paths.h"
#include "core/platform/platform_table.h"

#include <QApplication>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>
#include <QStyleFactory>

namespace kvn::Theme {

namespace {
QString g_titleFontName = QStringLiteral("Helvetica-Bold");
}

QString titleFontName() { return g_titleFontName; }
void setTitleFontName(const QString& name) { g_titleFontName = name; }

QColor accent() { return QColor::fromRgbF(0.36f, 0.78f, 1.0f, 1.0f); }
QColor panel() { return QColor::fromRgbF(0, 0, 0, 0.55f); }

namespace {
qreal logicalDpi() {
    qreal dpi = 0;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        dpi = screen->logicalDotsPerInchY();
    return dpi > 0 ? dpi : platform().textBaseDpi;
}
}  // namespace

qreal textScaleFor(qreal logicalDpi, qreal baseDpi) {
    if (logicalDpi <= 0 || baseDpi <= 0) return 1;
    return qBound(1.0, logicalDpi / baseDpi, kMaxTextScale);
}

qreal textScale() { return textScaleFor(logicalDpi(), platform().textBaseDpi); }

qreal fontPoints(qreal size) {
    // The design's sizes are device-independent pixels (the points of a 72-dpi logical
    // screen). Qt's point is 1/72 inch at the screen's logical dpi (96 on Linux), so the
    // size is converted to keep text in proportion with the layout's pixel geometry; a
    // logical dpi above the platform's standard is the user asking for larger text, and is
    // followed as far as the layout holds it.
    const qreal dpi = logicalDpi();
    return size * 72.0 / dpi * textScaleFor(dpi, platform().textBaseDpi);
}

QFont title(qreal pointSize) {
    QFont f;
    const QString name = g_titleFontName;
    // The initial name is a PostScript-style name; fonts are matched by family here, so
    // "Family-Bold" becomes the family at bold weight. A registered family is used as is.
    if (name.endsWith(QLatin1String("-Bold")))
        f.setFamily(name.chopped(5));
    else
        f.setFamily(name);
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(fontPoints(pointSize));
    f.setWeight(QFont::Bold);
    return f;
}

QFont system(qreal pointSize, QFont::Weight weight, bool monospaced) {
    QFont f = monospaced ? QFontDatabase::systemFont(QFontDatabase::FixedFont)
                         : QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    f.setPointSizeF(fontPoints(pointSize));
    f.setWeight(weight);
    return f;
}

void registerFonts() {
    const int id = QFontDatabase::addApplicationFont(Paths::launcherAssets() +
                                                     QStringLiteral("/Baloo2-Bold.ttf"));
    if (id < 0) return;
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (!families.isEmpty() && !families.first().isEmpty()) g_titleFontName = families.first();
}

QColor green() { return QColor(0x32, 0xD7, 0x4B); }
QColor orange() { return QColor(0xFF, 0x9F, 0x0A); }
QColor gray() { return QColor(0x8E, 0x8E, 0x93); }
QColor white(qreal opacity) { return QColor::fromRgbF(1, 1, 1, static_cast<float>(opacity)); }

QPalette darkPalette() {
    QPalette p;
    const QColor window(0x1E, 0x1E, 0x20);
    const QColor base(0x2A, 0x2A, 0x2D);
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Window, window);
        p.setColor(group, QPalette::WindowText, Qt::white);
        p.setColor(group, QPalette::Base, base);
        p.setColor(group, QPalette::AlternateBase, window);
        p.setColor(group, QPalette::Text, Qt::white);
        p.setColor(group, QPalette::Button, QColor(0x3A, 0x3A, 0x3D));
        p.setColor(group, QPalette::ButtonText, Qt::white);
        p.setColor(group, QPalette::BrightText, Qt::white);
        p.setColor(group, QPalette::ToolTipBase, base);
        p.setColor(group, QPalette::ToolTipText, Qt::white);
        p.setColor(group, QPalette::PlaceholderText, white(0.45));
        p.setColor(group, QPalette::Highlight, accent());
        p.setColor(group, QPalette::HighlightedText, Qt::black);
        p.setColor(group, QPalette::Link, accent());
        p.setColor(group, QPalette::LinkVisited, accent());
        p.setColor(group, QPalette::Light, QColor(0x55, 0x55, 0x58));
        p.setColor(group, QPalette::Midlight, QColor(0x48, 0x48, 0x4B));
        p.setColor(group, QPalette::Mid, QColor(0x30, 0x30, 0x33));
        p.setColor(group, QPalette::Dark, QColor(0x15, 0x15, 0x17));
        p.setColor(group, QPalette::Shadow, Qt::black);
    }
    p.setColor(QPalette::Disabled, QPalette::WindowText, white(0.4));
    p.setColor(QPalette::Disabled, QPalette::Text, white(0.4));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, white(0.4));
    p.setColor(QPalette::Disabled, QPalette::Window, window);
    p.setColor(QPalette::Disabled, QPalette::Base, window);
    p.setColor(QPalette::Disabled, QPalette::Button, QColor(0x2A, 0x2A, 0x2D));
    return p;
}

void applyApplicationLook() {
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(fusion);
    QApplication::setPalette(darkPalette());
}

}  // namespace kvn::Theme
