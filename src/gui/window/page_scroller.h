#pragma once

#include <QScrollArea>

class QScrollBar;

namespace kvn {

// The page's slot in the panel: a frameless, transparent area that scrolls vertically only,
// and only when the page does not fit. The page gets the full width and at least the full
// height, so pages that stretch (the Build page's log) still fill it.
//
// The scroll bar lies in a gutter to the right of the page that is always kept, so a bar
// that comes and goes never changes the page's width (no button moves, no hint re-wraps).
// A widget marked with revealWhenShown() (reveal_when_shown.h) is scrolled into view
// whenever it appears.
class PageScroller : public QScrollArea {
    Q_OBJECT
public:
    // The width kept right of the page for the bar.
    static constexpr int kGutter = 14;

    explicit PageScroller(QWidget* parent = nullptr);
    void setPage(QWidget* page);
    // The bar the user sees (the area's own one stays hidden and keeps the range).
    QScrollBar* visibleBar() const { return m_bar; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void placeBar();
    void watchPage(QWidget* page);
    void reveal(QWidget* widget);

    QScrollBar* m_bar;
};

}  // namespace kvn
