#pragma once

#include <QColor>
#include <QWidget>

namespace kvn {

// A container painted as a rounded rectangle of one fill colour behind its layout.
class RoundedPanel : public QWidget {
    Q_OBJECT
public:
    RoundedPanel(qreal radius, const QColor& fill, QWidget* parent = nullptr);
    QColor fill() const { return m_fill; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_radius;
    QColor m_fill;
};

}  // namespace kvn
