#pragma once

#include <QPoint>

class QWindow;

namespace kvn {

// Asks the desktop to show its own window menu for `window` at a point of the screen (a
// right click on a frameless window's top strip), where the desktop offers that to a
// client: an X11 window manager that lists _GTK_SHOW_WINDOW_MENU among what it supports.
// False where none does (other X11 window managers; Wayland, whose request for it Qt does
// not expose): the caller shows a menu of its own.
bool showSystemWindowMenu(QWindow* window, const QPoint& globalPos);

}  // namespace kvn
