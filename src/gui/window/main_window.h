#pragma once

#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QWidget>

class QAbstractButton;

namespace kvn {

class ContentView;
class Model;

// One of the window's own buttons in the top strip: close, minimise or maximise.
class WindowButton : public QWidget {
    Q_OBJECT
public:
    enum class Role { close, minimise, maximise };
    WindowButton(Role role, QWidget* parent = nullptr);
    Role role() const { return m_role; }
    QSize sizeHint() const override { return {14, 14}; }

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
    bool groupHovered() const;
    void updateGroup();

    Role m_role;
    bool m_hover = false;
    bool m_pressed = false;
};

// The strip along the top edge of a frameless window: drags move the window, a double
// click maximises or restores it, and it holds the window buttons at its left.
class TitleStrip : public QWidget {
    Q_OBJECT
public:
    explicit TitleStrip(QWidget* window);
    static constexpr int kHeight = 22;

    WindowButton* button(WindowButton::Role role) const;

signals:
    void closeRequested();
    // The maximise button or a double click: maximise, or restore when maximised.
    void maximiseToggled();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QList<WindowButton*> m_buttons;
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
    // The room on the window's screen that its sizes follow (see ScreenRoom).
    QSize room() const { return m_room; }
    // The room a window opening on `screen` has, and the size it opens at (logical pixels),
    // known before it is built.
    static QSize roomOn(const QScreen* screen, bool frameless);
    static QSize openingSizeOn(const QScreen* screen, bool frameless);

public slots:
    // Maximises the window, or restores it when it is maximised.
    void toggleMaximised();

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
    QSize m_room;
    QPointer<QScreen> m_screen;
    QMetaObject::Connection m_screenChanged;
    QMetaObject::Connection m_roomChanged;
    bool m_frameless;
    bool m_edgeCursor = false;
};

}  // namespace kvn
