#pragma once

#include "core/platform/button_layout.h"

#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QWidget>

class QAbstractButton;
class QMenu;

namespace kvn {

class ContentView;
class Model;

// One of the window's own buttons in the top strip: close, minimise or maximise, drawn as a
// quiet circle or as the desktop draws its windows' buttons (the style's title-bar icons).
class WindowButton : public QWidget {
    Q_OBJECT
public:
    enum class Role { close, minimise, maximise };
    enum class Look { circle, desktop };
    WindowButton(Role role, Look look, QWidget* parent = nullptr);
    Role role() const { return m_role; }
    QSize sizeHint() const override;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void paintCircle(QPainter& p);
    void paintDesktop(QPainter& p);
    bool groupHovered() const;
    void updateGroup();

    Role m_role;
    Look m_look;
    bool m_hover = false;
    bool m_pressed = false;
};

// The strip along the top edge of a frameless window: drags move the window, a double
// click maximises or restores it, a right click asks for the window menu, and it holds the
// window buttons where the button layout puts them (on the same sides in every writing
// direction, as the desktop's other windows), with the window's title between them in the
// desktop look.
class TitleStrip : public QWidget {
    Q_OBJECT
public:
    TitleStrip(QWidget* window, WindowButton::Look look, const ButtonLayout& layout);
    static constexpr int kHeight = 22;

    // The button of that role, or nullptr where the layout has none.
    WindowButton* button(WindowButton::Role role) const;
    void setButtonLayout(const ButtonLayout& layout);
    const ButtonLayout& buttonLayout() const { return m_layout; }

signals:
    void closeRequested();
    void minimiseRequested();
    // The maximise button or a double click: maximise, or restore when maximised.
    void maximiseToggled();
    // A right click on the strip, at that point of the screen.
    void windowMenuRequested(const QPoint& globalPos);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeButtons();

    WindowButton::Look m_look;
    ButtonLayout m_layout;
    QList<WindowButton*> m_buttons;
    int m_titleLeft = 0;
    int m_titleRight = 0;
};

// The one window: "Korvane Setup", no maximum, at least 900 by 620 where its screen has
// room for that (ContentView::minimumFor, ScreenRoom), and never more than the screen: on a
// smaller screen the page scrolls, and where even the frame does not fit, the whole content.
// The minimum follows the screen the window is on. While maximised or full screen it has
// none: the display server's size must be taken as it comes. On Linux it is frameless, with
// its own buttons in the top strip, moved from the strip and resized from its edges.
// Closing is decided by the application (see Application).
class MainWindow : public QWidget {
    Q_OBJECT
public:
    explicit MainWindow(Model* model, bool frameless, QWidget* parent = nullptr);

    ContentView* content() const { return m_content; }
    TitleStrip* titleStrip() const { return m_strip; }
    // The window's own menu, once it has been shown (tests).
    QMenu* ownWindowMenu() const { return m_menu; }
    // The room on the window's screen that its sizes follow (see ScreenRoom).
    QSize room() const { return m_room; }
    // The room a window opening on `screen` has, and the size it opens at (logical pixels),
    // known before it is built.
    static QSize roomOn(const QScreen* screen, bool frameless);
    static QSize openingSizeOn(const QScreen* screen, bool frameless);

public slots:
    // Maximises the window, or restores it when it is maximised.
    void toggleMaximised();
    // The window menu at a point of the screen: the desktop's where it offers one to show
    // (system_window_menu.h), else the window's own with the same commands.
    void showWindowMenu(const QPoint& globalPos);

signals:
    // The user asked to close the window; the receiver decides (see Application).
    void closeRequested(QCloseEvent* event);

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Qt::Edges edgesAt(const QPoint& windowPos) const;
    void followScreen(QScreen* screen);
    void fitToScreen();
    void applyMinimum();

    QScrollArea* m_scroller;
    ContentView* m_content;
    TitleStrip* m_strip = nullptr;
    QMenu* m_menu = nullptr;
    QSize m_room;
    QPointer<QScreen> m_screen;
    QMetaObject::Connection m_screenChanged;
    QMetaObject::Connection m_roomChanged;
    bool m_frameless;
    bool m_edgeCursor = false;
};

}  // namespace kvn
