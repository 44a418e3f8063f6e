/*
 * Draws a faint ring with a brighter arc on it, turned by a timer that the show and hide events
 * start and stop.
 */
#include "gui/widgets/spinner.h"

#include "gui/widgets/theme.h"

#include <QPainter>
#include <QPen>
#include <QTimer>

#include <algorithm>

namespace kvn {

Spinner::Spinner(QWidget* parent) : QWidget(parent), m_timer(new QTimer(this)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_timer->setInterval(80);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // Twelve steps of 30 degrees at 80 ms make a full turn in about 960 ms.
        m_angle = (m_angle + 30) % 360;
        update();
    });
    setAccessibleName(tr("Progress"));
}

bool Spinner::isAnimating() const { return m_timer->isActive(); }

void Spinner::showEvent(QShowEvent*) { m_timer->start(); }
void Spinner::hideEvent(QHideEvent*) { m_timer->stop(); }

void Spinner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal side = std::min(width(), height());
    const QRectF box((width() - side) / 2 + 1.5, (height() - side) / 2 + 1.5, side - 3, side - 3);
    p.setPen(QPen(Theme::white(0.18), 2));
    p.drawEllipse(box);
    p.setPen(QPen(Theme::white(0.85), 2, Qt::SolidLine, Qt::RoundCap));
    // Qt measures arcs in sixteenths of a degree, counter-clockwise when positive, so the minus
    // makes the arc turn clockwise.
    p.drawArc(box, -m_angle * 16, 100 * 16);
}

}  // namespace kvn
