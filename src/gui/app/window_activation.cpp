#include "gui/app/window_activation.h"

#include <QWidget>

namespace kvn {

namespace {
// Qt's Wayland activation reads the token from here when the window asks for the focus.
constexpr char kTokenVariable[] = "XDG_ACTIVATION_TOKEN";
}  // namespace

void bringForward(QWidget* window, const QString& token) {
    if (!window) return;
    if (!token.isEmpty()) qputenv(kTokenVariable, token.toUtf8());
    window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->show();
    window->raise();
    window->activateWindow();
    // A token is good for one activation: none is left for the build tool or the built app
    // to inherit.
    qunsetenv(kTokenVariable);
}

}  // namespace kvn
