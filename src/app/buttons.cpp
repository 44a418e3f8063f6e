/*
 * Sizes and paints the app's two button styles by hand instead of leaving them to the platform
 * style. Each constructor sets the font first, because sizeHint() measures the label with that
 * font and paintEvent() draws with it, so the text fits the shape behind it.
 */
#include "app/buttons.h"

#include "app/theme.h"

#include <QPainter>
#include <QPainterPath>

namespace kvn {

PrimaryButton::PrimaryButton(const QString& label, QWidget* parent) : QPushButton(label, parent) {
    setFont(Theme::title(17));
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
}

QSize PrimaryButton::sizeHint() const {
    const QFontMetrics fm(font());
    // The padding counts both sides: 22 left and right make 44, 7 above and below make 14.
    return {fm.horizontalAdvance(text()) + 44, fm.height() + 14};
}

void PrimaryButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = Theme::accent();
    if (!isEnabled())
        fill = QColor::fromRgbF(0.56f, 0.56f, 0.58f, 0.35f);
    else
        fill.setAlphaF(isDown() ? 0.7f : 0.95f);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 9, 9);
    p.fillPath(path, fill);
    p.setPen(isEnabled() ? QColor(Qt::black) : Theme::white(0.5));
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, text());
}

SecondaryButton::SecondaryButton(const QString& label, QWidget* parent) : QPushButton(label, parent) {
    setFont(Theme::system(13, QFont::DemiBold));
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
}

QSize SecondaryButton::sizeHint() const {
    const QFontMetrics fm(font());
    return {fm.horizontalAdvance(text()) + 28, fm.height() + 12};
}

void SecondaryButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The half-pixel inset puts the 1-pixel outline on pixel centres: it stays sharp, and the
    // widget's edge does not cut off its outer half.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    p.fillPath(path, Theme::white(isDown() ? 0.2 : 0.06));
    p.setPen(QPen(Theme::white(0.45), 1));
    p.drawPath(path);
    p.setPen(Qt::white);
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, text());
}

}  // namespace kvn
