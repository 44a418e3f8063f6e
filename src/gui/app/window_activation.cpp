#include "gui/app/window_activation.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

namespace kvn {

namespace {
// Qt's Wayland activation reads the token from here when the window asks for the focus.
constexpr char kTokenVariable[] = "XDG_ACTIVATION_TOKEN";
}  // namespace

void bringForward(QWidget* window, const QString& token) {
    if (!window) return;
    if (!token.isEmpty()) qputenv(kTokenVariable, token.toUtf8());
    // A Wayland client cannot take its window out of the minimised state itself: the shell
    // protocol has no such request, the compositor does not say that it minimised the
    // window (Qt soon reports no state at all), and one without activation ignores the ask.
    // A window the compositor no longer draws is mapped anew instead, which every compositor
    // shows; the new surface hands it the token.
    const QWindow* handle = window->windowHandle();
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")) && handle &&
        window->isVisible() && (window->isMinimized() || !handle->isExposed()))
        window->hide();
    window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->show();
    window->raise();
    window->activateWindow();
    // A token is good for one activation: none is left for the build tool or the built app
    // to inherit.
    qunsetenv(kTokenVariable);
}

}  // namespace kvn
