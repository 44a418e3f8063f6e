#pragma once

#include <QWidget>

namespace kvn {

// The page panel: a rounded rectangle (radius 16) filled with Theme::panel behind the page
// and the navigation bar, which are padded 28 on every side.
class PagePanel : public QWidget {
    Q_OBJECT
public:
    explicit PagePanel(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace kvn
