/*
 * Fills a strip of fixed height with one colour, taking whatever width the layout gives it.
 */
#include "gui/widgets/divider.h"

#include <QPainter>

namespace kvn {

Divider::Divider(const QColor& color, QWidget* parent) : QWidget(parent), m_color(color) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(1);
}

void Divider::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), m_color);
}

}  // namespace kvn
