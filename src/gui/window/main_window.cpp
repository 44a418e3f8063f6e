#include "gui/window/main_window.h"

#include "gui/widgets/theme.h"
#include "gui/widgets/thin_scroll_bar.h"
#include "gui/window/content_view.h"
#include "gui/window/screen_room.h"
#include "gui/window/window_access.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWindow>

namespace kvn {

namespace {
constexpr int kResizeMargin = 6;     // how close to an edge a press resizes instead
constexpr int kSystemTitleBar = 40;  // room left for a system title bar above the content
}  // namespace

WindowButton::WindowButton(Role role, QWidget* parent) : QWidget(parent), m_role(role) {
    setFixedSize(14, 14);
    setCursor(Qt::ArrowCursor);
    setAttribute(Qt::WA_Hover);
    switch (role) {
    case Role::close: setAccessibleName(tr("Close")); break;
    case Role::minimise: setAccessibleName(tr("Minimise")); break;
    case Role::maximise: setAccessibleName(tr("Maximise")); break;
    }
}

void WindowButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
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

TitleStrip::TitleStrip(QWidget* window) : QWidget(window) {
    installWindowAccess();  // the buttons are pressable by assistive tools
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 4, 0, 0);
    row->setSpacing(8);
    for (const auto role :
         {WindowButton::Role::close, WindowButton::Role::minimise, WindowButton::Role::maximise}) {
        auto* b = new WindowButton(role, this);
        row->addWidget(b, 0, Qt::AlignTop);
        m_buttons.append(b);
    }
    row->addStretch(1);
    connect(button(WindowButton::Role::close), &WindowButton::clicked, this,
            &TitleStrip::closeRequested);
    connect(button(WindowButton::Role::minimise), &WindowButton::clicked, window,
            &QWidget::showMinimized);
    connect(button(WindowButton::Role::maximise), &WindowButton::clicked, this,
            &TitleStrip::maximiseToggled);
}

WindowButton* TitleStrip::button(WindowButton::Role role) const {
    for (WindowButton* b : m_buttons)
        if (b->role() == role) return b;
    return nullptr;
}

void TitleStrip::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        if (QWindow* handle = window()->windowHandle()) handle->startSystemMove();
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
        m_strip = new TitleStrip(this);
        m_strip->raise();
        connect(m_strip, &TitleStrip::closeRequested, this, &QWidget::close);
        connect(m_strip, &TitleStrip::maximiseToggled, this, &MainWindow::toggleMaximised);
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
