#include "gui/window/main_window.h"

#include "core/platform/platform_table.h"
#include "gui/widgets/theme.h"
#include "gui/widgets/thin_scroll_bar.h"
#include "gui/window/content_view.h"
#include "gui/window/screen_room.h"
#include "gui/window/system_window_menu.h"
#include "gui/window/window_access.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace kvn {

namespace {
constexpr int kResizeMargin = 6;     // how close to an edge a press resizes instead
constexpr int kSystemTitleBar = 40;  // room left for a system title bar above the content

// The window commands' names, for the buttons and the window menu alike.
QString windowCommandText(WindowButton::Role role) {
    switch (role) {
    case WindowButton::Role::close:
        return QCoreApplication::translate("kvn::WindowButton", "Close");
    case WindowButton::Role::minimise:
        return QCoreApplication::translate("kvn::WindowButton", "Minimise");
    case WindowButton::Role::maximise: break;
    }
    return QCoreApplication::translate("kvn::WindowButton", "Maximise");
}
}  // namespace

WindowButton::WindowButton(Role role, Look look, QWidget* parent)
    : QWidget(parent), m_role(role), m_look(look) {
    setFixedSize(sizeHint());
    setCursor(Qt::ArrowCursor);
    setAttribute(Qt::WA_Hover);
    setAccessibleName(windowCommandText(role));
}

QSize WindowButton::sizeHint() const {
    return m_look == Look::circle ? QSize(14, 14) : QSize(20, 20);
}

void WindowButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_look == Look::circle)
        paintCircle(p);
    else
        paintDesktop(p);
}

void WindowButton::paintCircle(QPainter& p) {
    // Quiet gray circles; all three show their colours and glyphs while the pointer is over
    // any of them, and one that has the focus shows its own with a ring.
    const bool lit = m_hover || m_pressed || hasFocus() || groupHovered();
    QColor fill = Theme::white(0.22);
    if (lit) {
        switch (m_role) {
        case Role::close: fill = QColor(0xFF, 0x5F, 0x57); break;
        case Role::minimise: fill = QColor(0xFE, 0xBC, 0x2E); break;
        case Role::maximise: fill = QColor(0x28, 0xC8, 0x40); break;
        }
        if (m_pressed) fill = fill.darker(120);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    if (hasFocus()) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Theme::accent(), 2));
        p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawEllipse(QRectF(rect()).adjusted(3, 3, -3, -3));
    } else {
        p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
    if (!lit) return;
    p.setPen(QPen(QColor(0, 0, 0, 200), 1.5, Qt::SolidLine, Qt::RoundCap));
    const QPointF c = QRectF(rect()).center();
    switch (m_role) {
    case Role::close:
        p.drawLine(c + QPointF(-3, -3), c + QPointF(3, 3));
        p.drawLine(c + QPointF(3, -3), c + QPointF(-3, 3));
        break;
    case Role::minimise: p.drawLine(c + QPointF(-3.5, 0), c + QPointF(3.5, 0)); break;
    case Role::maximise:
        p.drawLine(c + QPointF(-3.5, 0), c + QPointF(3.5, 0));
        p.drawLine(c + QPointF(0, -3.5), c + QPointF(0, 3.5));
        break;
    }
}

void WindowButton::paintDesktop(QPainter& p) {
    // The style's own title-bar glyph (the desktop's where its theme gives one), in the
    // window's text colour so that it reads on the dark strip, on a round backdrop while the
    // pointer is over it or it is pressed.
    const bool maximised = window()->isMaximized();
    QStyle::StandardPixmap glyph = QStyle::SP_TitleBarCloseButton;
    if (m_role == Role::minimise) glyph = QStyle::SP_TitleBarMinButton;
    if (m_role == Role::maximise)
        glyph = maximised ? QStyle::SP_TitleBarNormalButton : QStyle::SP_TitleBarMaxButton;
    const QRectF area = QRectF(rect()).adjusted(1, 1, -1, -1);
    if (m_hover || m_pressed) {
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::white(m_pressed ? 0.28 : 0.16));
        p.drawEllipse(area);
    }
    if (hasFocus()) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Theme::accent(), 1.5));
        p.drawEllipse(area);
    }
    const QIcon icon = style()->standardIcon(glyph, nullptr, this);
    // Never scaled up: a small glyph drawn at its own size stays sharp.
    QPixmap shape = icon.pixmap(QSize(12, 12), devicePixelRatioF());
    if (shape.isNull()) return;
    QPixmap tinted(shape.size());
    tinted.setDevicePixelRatio(shape.devicePixelRatio());
    tinted.fill(Qt::transparent);
    {
        QPainter t(&tinted);
        t.drawPixmap(0, 0, shape);
        t.setCompositionMode(QPainter::CompositionMode_SourceIn);
        t.fillRect(tinted.rect(), Theme::white(isEnabled() ? 0.9 : 0.4));
    }
    const QSizeF logical = QSizeF(tinted.size()) / tinted.devicePixelRatio();
    const QPointF at = QRectF(rect()).center() - QPointF(logical.width(), logical.height()) / 2;
    p.drawPixmap(QPointF(std::round(at.x()), std::round(at.y())), tinted);
}

void WindowButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    m_pressed = true;
    update();
}

void WindowButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !m_pressed) return;
    m_pressed = false;
    update();
    if (rect().contains(event->position().toPoint())) emit clicked();
}

bool WindowButton::groupHovered() const {
    if (!parentWidget()) return false;
    for (const WindowButton* b :
         parentWidget()->findChildren<WindowButton*>(Qt::FindDirectChildrenOnly))
        if (b->m_hover) return true;
    return false;
}

void WindowButton::updateGroup() {
    if (!parentWidget()) return update();
    for (WindowButton* b : parentWidget()->findChildren<WindowButton*>(Qt::FindDirectChildrenOnly))
        b->update();
}

void WindowButton::enterEvent(QEnterEvent*) {
    m_hover = true;
    updateGroup();
}

void WindowButton::leaveEvent(QEvent*) {
    m_hover = false;
    updateGroup();
}

void WindowButton::focusInEvent(QFocusEvent*) { update(); }
void WindowButton::focusOutEvent(QFocusEvent*) { update(); }

TitleStrip::TitleStrip(QWidget* window, WindowButton::Look look, const ButtonLayout& layout)
    : QWidget(window), m_look(look) {
    installWindowAccess();  // the buttons are pressable by assistive tools
    for (const auto role :
         {WindowButton::Role::close, WindowButton::Role::minimise, WindowButton::Role::maximise}) {
        auto* b = new WindowButton(role, look, this);
        m_buttons.append(b);
    }
    connect(m_buttons.at(0), &WindowButton::clicked, this, &TitleStrip::closeRequested);
    connect(m_buttons.at(1), &WindowButton::clicked, this, &TitleStrip::minimiseRequested);
    connect(m_buttons.at(2), &WindowButton::clicked, this, &TitleStrip::maximiseToggled);
    // The title follows the window's.
    window->installEventFilter(this);
    setButtonLayout(layout);
}

WindowButton* TitleStrip::button(WindowButton::Role role) const {
    for (WindowButton* b : m_buttons)
        if (b->role() == role && !b->isHidden()) return b;
    return nullptr;
}

void TitleStrip::setButtonLayout(const ButtonLayout& layout) {
    m_layout = layout;
    placeButtons();
}

void TitleStrip::placeButtons() {
    const bool circles = m_look == WindowButton::Look::circle;
    const int margin = circles ? 12 : 4;
    const int spacing = circles ? 8 : 4;
    const int top = circles ? 4 : (kHeight - 20) / 2;
    const auto roleOf = [](ButtonLayout::Button b) {
        switch (b) {
        case ButtonLayout::Button::close: return WindowButton::Role::close;
        case ButtonLayout::Button::minimise: return WindowButton::Role::minimise;
        case ButtonLayout::Button::maximise: break;
        }
        return WindowButton::Role::maximise;
    };
    const auto widgetOf = [this](WindowButton::Role role) {
        for (WindowButton* b : m_buttons)
            if (b->role() == role) return b;
        return static_cast<WindowButton*>(nullptr);
    };
    for (WindowButton* b : m_buttons) b->hide();
    // Placed by hand, from the window's left and right edges: the desktop's sides hold in
    // a right-to-left language too, where a box layout would swap them.
    int x = margin;
    QList<QWidget*> order;
    for (const auto b : m_layout.left) {
        WindowButton* w = widgetOf(roleOf(b));
        w->move(x, top);
        w->show();
        order.append(w);
        x += w->width() + spacing;
    }
    m_titleLeft = x;
    int right = width() - margin;
    for (auto it = m_layout.right.crbegin(); it != m_layout.right.crend(); ++it) {
        WindowButton* w = widgetOf(roleOf(*it));
        right -= w->width();
        w->move(right, top);
        w->show();
        right -= spacing;
    }
    m_titleRight = right;
    for (const auto b : m_layout.right) order.append(widgetOf(roleOf(b)));
    // Reached in the order they are seen.
    for (qsizetype i = 1; i < order.size(); ++i) setTabOrder(order.at(i - 1), order.at(i));
    update();
}

void TitleStrip::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeButtons();
}

void TitleStrip::paintEvent(QPaintEvent*) {
    if (m_look != WindowButton::Look::desktop) return;
    // The title in the middle of the window, or of the room the buttons leave.
    QPainter p(this);
    p.setFont(Theme::system(Theme::fontPoints(11), QFont::DemiBold));
    p.setPen(Theme::white(0.7));
    const QFontMetrics metrics(p.font());
    const int room = std::max(0, m_titleRight - m_titleLeft - 16);
    const QString title = metrics.elidedText(window()->windowTitle(), Qt::ElideRight, room);
    const int wanted = metrics.horizontalAdvance(title);
    int left = (width() - wanted) / 2;
    left = std::clamp(left, m_titleLeft + 8, std::max(m_titleLeft + 8, m_titleRight - 8 - wanted));
    p.drawText(QRect(left, 0, wanted, height()), Qt::AlignVCenter | Qt::AlignLeft, title);
}

bool TitleStrip::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window() &&
        (event->type() == QEvent::WindowTitleChange || event->type() == QEvent::WindowStateChange))
        update();
    if (watched == window() && event->type() == QEvent::WindowStateChange)
        for (WindowButton* b : m_buttons) b->update();  // maximise and restore glyphs
    return false;
}

void TitleStrip::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        if (QWindow* handle = window()->windowHandle()) handle->startSystemMove();
    } else if (event->button() == Qt::RightButton) {
        emit windowMenuRequested(event->globalPosition().toPoint());
    }
}

void TitleStrip::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) emit maximiseToggled();
}

MainWindow::MainWindow(Model* model, bool frameless, QWidget* parent)
    : QWidget(parent), m_frameless(frameless) {
    installWindowAccess();  // the frame, named by its title
    setWindowTitle(QStringLiteral("Korvane Setup"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The content scrolls as a whole only in a window smaller than its layout needs (a
    // screen smaller than that); otherwise the page scrolls inside it.
    m_scroller = new QScrollArea(this);
    m_scroller->setFrameShape(QFrame::NoFrame);
    m_scroller->setWidgetResizable(true);
    m_scroller->setFocusPolicy(Qt::NoFocus);
    m_scroller->viewport()->setAutoFillBackground(false);
    styleThinScrollBar(m_scroller->verticalScrollBar());
    styleThinScrollBar(m_scroller->horizontalScrollBar());
    m_content = new ContentView(model);
    m_scroller->setWidget(m_content);
    layout->addWidget(m_scroller);
    if (frameless) {
        setWindowFlag(Qt::FramelessWindowHint);
        const PlatformTable& table = platform();
        m_strip = new TitleStrip(
            this,
            table.desktopWindowButtons ? WindowButton::Look::desktop : WindowButton::Look::circle,
            parseButtonLayout(table.windowButtonLayout).value_or(ButtonLayout{}));
        m_strip->raise();
        connect(m_strip, &TitleStrip::closeRequested, this, &QWidget::close);
        connect(m_strip, &TitleStrip::minimiseRequested, this, &QWidget::showMinimized);
        connect(m_strip, &TitleStrip::maximiseToggled, this, &MainWindow::toggleMaximised);
        connect(m_strip, &TitleStrip::windowMenuRequested, this, &MainWindow::showWindowMenu);
        // Presses near an edge anywhere in the window resize it, whichever child is there.
        qApp->installEventFilter(this);
        setMouseTracking(true);
    }
    fitToScreen();
    // Open tall enough that every page's messages show without scrolling, as far as the
    // screen allows.
    resize(ContentView::openingSize(m_room));
}

QSize MainWindow::roomOn(const QScreen* screen, bool frameless) {
    QSize room = ScreenRoom::of(screen);
    // A framed window leaves room for the system's title bar.
    if (!frameless) room.rheight() -= kSystemTitleBar;
    return room;
}

QSize MainWindow::openingSizeOn(const QScreen* screen, bool frameless) {
    return ContentView::openingSize(roomOn(screen, frameless));
}

void MainWindow::fitToScreen() {
    const QScreen* screen = m_screen ? m_screen.data() : QGuiApplication::primaryScreen();
    m_room = roomOn(screen, m_frameless);
    m_content->fitTo(m_room);
    applyMinimum();
}

void MainWindow::applyMinimum() {
    // A maximised or full-screen window takes the size the display server gives it; a
    // larger minimum would contradict it (on Wayland, a protocol error that ends the app).
    // Back to normal, the minimum applies again.
    if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
        setMinimumSize(0, 0);
    else
        setMinimumSize(ContentView::minimumFor(m_room));
}

void MainWindow::toggleMaximised() {
    if (isMaximized()) {
        showNormal();
        return;
    }
    // Lifted before asking: the server's answer may come before the state change is seen.
    setMinimumSize(0, 0);
    showMaximized();
}

void MainWindow::showWindowMenu(const QPoint& globalPos) {
    if (showSystemWindowMenu(windowHandle(), globalPos)) return;
    if (!m_menu) {
        m_menu = new QMenu(this);
        m_menu->setObjectName(QStringLiteral("kvnWindowMenu"));
        QAction* restore = m_menu->addAction(tr("Restore"), this, &MainWindow::toggleMaximised);
        m_menu->addAction(windowCommandText(WindowButton::Role::minimise), this,
                          &QWidget::showMinimized);
        QAction* maximise = m_menu->addAction(windowCommandText(WindowButton::Role::maximise), this,
                                              &MainWindow::toggleMaximised);
        m_menu->addSeparator();
        m_menu->addAction(windowCommandText(WindowButton::Role::close), this, &QWidget::close);
        connect(m_menu, &QMenu::aboutToShow, this, [this, restore, maximise] {
            restore->setEnabled(isMaximized());
            maximise->setEnabled(!isMaximized());
        });
    }
    m_menu->popup(globalPos);
}

void MainWindow::followScreen(QScreen* screen) {
    if (screen == m_screen && m_roomChanged) return;
    disconnect(m_roomChanged);
    m_screen = screen;
    if (screen)
        m_roomChanged =
            connect(screen, &QScreen::availableGeometryChanged, this, &MainWindow::fitToScreen);
    fitToScreen();
}

void MainWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The native window exists from here on: its screen, and every later change of it.
    if (QWindow* handle = windowHandle(); handle && !m_screenChanged) {
        m_screenChanged = connect(handle, &QWindow::screenChanged, this, &MainWindow::followScreen);
        followScreen(handle->screen());
    }
}

void MainWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) applyMinimum();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    emit closeRequested(event);
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_strip) {
        // The strip lies over the content's top edge (inside the panel's 22 margin and the
        // sidebar's 34 padding), so it hides nothing.
        m_strip->setGeometry(0, 0, width(), TitleStrip::kHeight);
        m_strip->raise();
    }
}

Qt::Edges MainWindow::edgesAt(const QPoint& pos) const {
    Qt::Edges edges;
    if (isMaximized() || isFullScreen()) return edges;
    if (pos.x() < kResizeMargin) edges |= Qt::LeftEdge;
    if (pos.x() >= width() - kResizeMargin) edges |= Qt::RightEdge;
    if (pos.y() < kResizeMargin) edges |= Qt::TopEdge;
    if (pos.y() >= height() - kResizeMargin) edges |= Qt::BottomEdge;
    return edges;
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    if (type != QEvent::MouseMove && type != QEvent::MouseButtonPress) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != this || !watched->isWidgetType()) return false;
    auto* me = static_cast<QMouseEvent*>(event);
    const QPoint pos = mapFromGlobal(me->globalPosition().toPoint());
    const Qt::Edges edges = edgesAt(pos);
    if (type == QEvent::MouseMove && me->buttons() == Qt::NoButton) {
        if (edges) {
            Qt::CursorShape shape = Qt::SizeAllCursor;
            if (edges == Qt::LeftEdge || edges == Qt::RightEdge)
                shape = Qt::SizeHorCursor;
            else if (edges == Qt::TopEdge || edges == Qt::BottomEdge)
                shape = Qt::SizeVerCursor;
            else if (edges == (Qt::LeftEdge | Qt::TopEdge) ||
                     edges == (Qt::RightEdge | Qt::BottomEdge))
                shape = Qt::SizeFDiagCursor;
            else
                shape = Qt::SizeBDiagCursor;
            setCursor(shape);
            m_edgeCursor = true;
        } else if (m_edgeCursor) {
            unsetCursor();
            m_edgeCursor = false;
        }
        return false;
    }
    if (type == QEvent::MouseButtonPress && me->button() == Qt::LeftButton && edges) {
        if (QWindow* handle = windowHandle()) {
            if (handle->startSystemResize(edges)) return true;
        }
    }
    return false;
}

}  // namespace kvn
