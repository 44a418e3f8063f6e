/*
 * Paints an antialiased rounded rectangle of one colour over the widget's whole area; child
 * widgets are drawn afterwards and so appear on top.
 */
#include "gui/widgets/rounded_panel.h"

#include <QPainter>
#include <QPainterPath>

namespace kvn {

RoundedPanel::RoundedPanel(qreal radius, const QColor& fill, QWidget* parent)
    : QWidget(parent), m_radius(radius), m_fill(fill) {}

void RoundedPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), m_radius, m_radius);
    p.fillPath(path, m_fill);
}

}  // namespace kvn
