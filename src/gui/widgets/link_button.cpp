/*
 * Draws the button as plain accent-coloured text, adding an underline for hover or focus and a
 * rounded outline for keyboard focus.
 */
#include "gui/widgets/link_button.h"

#include "gui/widgets/theme.h"

#include <QColor>
#include <QFontMetrics>
#include <QPainter>
#include <QPen>

namespace kvn {

LinkButton::LinkButton(const QString& label, const QFont& font, QWidget* parent)
    : StyledButton(label, font, parent) {
    setFlat(true);
    // A link takes the focus on a click as well.
    setFocusPolicy(Qt::StrongFocus);
}

QSize LinkButton::sizeHint() const {
    const QFontMetrics fm(font());
    // Leaves 5 at each side and 3 above and below the text, which keeps the focus ring clear of
    // it.
    return {fm.horizontalAdvance(text()) + 10, fm.height() + 6};
}

void LinkButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QFont f = font();
    f.setUnderline(underMouse() || hasFocus());
    p.setFont(f);
    QColor c = Theme::accent();
    if (isDown()) c.setAlphaF(0.7f);
    p.setPen(c);
    p.setLayoutDirection(ownDirection(text()));
    p.drawText(rect(), Qt::AlignCenter, text());
    if (showsFocusRing()) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Theme::accent(), 1.5));
        p.setBrush(Qt::NoBrush);
        // Inset by half the 1.5-wide pen, so the stroke's outer edge meets the widget's edge
        // instead of being clipped.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 5, 5);
    }
}

}  // namespace kvn
