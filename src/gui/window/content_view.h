#pragma once

#include "core/model/types.h"
#include "gui/window/page_panel.h"
#include "gui/window/page_scroller.h"

#include <QBoxLayout>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace kvn {

class Background;
class Model;
class NavBar;
class Sidebar;

// The window's content: the backdrop, the 200-wide sidebar, and the page panel holding the
// page of the current step above the navigation bar. At least 900 by 620.
class ContentView : public QWidget {
    Q_OBJECT
public:
    explicit ContentView(Model* model, QWidget* parent = nullptr);

    Model* model() const { return m_model; }
    Sidebar* sidebar() const { return m_sidebar; }
    NavBar* navBar() const { return m_navBar; }
    PagePanel* panel() const { return m_panel; }
    Background* background() const { return m_background; }
    // The page on screen and the step it shows.
    QWidget* currentPage() const { return m_page; }
    Step shownStep() const { return m_shownStep; }

    // The area that holds the page: it scrolls vertically when the page is taller than the
    // panel, so that wrapped texts keep their height; the navigation bar stays below it.
    PageScroller* pageArea() const { return m_pageArea; }
    // A new page widget for a step (each step's page reads the one model).
    static QWidget* createPage(Step step, Model* model, QWidget* parent);

    // The size the window opens at: kPreferredOpening (tall enough for every page's longest
    // common state, chosen by eye from the screenshots), cut to `room` (the screen's free
    // area, see ScreenRoom): on a small screen below the minimum, so that nothing lies off
    // the screen.
    static QSize openingSize(const QSize& room);
    static constexpr QSize kPreferredOpening{900, 760};

    // The design's smallest size, kept wherever the screen has room for it.
    static constexpr QSize kMinimum{900, 620};
    // The window's smallest size on a screen with `room`: kMinimum, cut to the room.
    static QSize minimumFor(const QSize& room);
    // Fits the view's minimum to a screen with `room`: kMinimum cut to the room, but never
    // below what its layout needs (a window smaller than that scrolls the whole view, see
    // MainWindow). Until this is called the minimum is kMinimum.
    void fitTo(const QSize& room);

    // The controls that Tab visits, in order: the page's in reading order (as its layouts
    // place them), then Back and Continue. Only shown, enabled controls that take Tab.
    QList<QWidget*> focusChain() const;

    // The control that had the focus when it was disabled, while the focus waits for it
    // here; null when the focus is not held.
    QWidget* heldFocusFor() const { return m_held; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void showStep();
    void applyMinimum();
    // The margins that differ left and right, mirrored in a right-to-left layout.
    void applyDirection();
    void presentPage();
    void holdFocusFor(QWidget* control);
    void releaseHold();
    // focusChain(), with `place` kept at its position even while it is disabled.
    QList<QWidget*> tabOrder(const QWidget* place) const;

    Model* m_model;
    Background* m_background;
    Sidebar* m_sidebar;
    PagePanel* m_panel;
    QBoxLayout* m_panelSpace;
    QBoxLayout* m_panelColumn;
    PageScroller* m_pageArea;
    std::optional<QSize> m_room;
    QWidget* m_page = nullptr;
    Step m_shownStep = Step::welcome;
    NavBar* m_navBar;
    QPointer<QWidget> m_held;
};

}  // namespace kvn
