#pragma once

#include <QColor>
#include <QSize>
#include <QWidget>

namespace kvn {

// A horizontal divider line, 1 point high.
class Divider : public QWidget {
    Q_OBJECT
public:
    explicit Divider(const QColor& color, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {1, 1}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
};

}  // namespace kvn
