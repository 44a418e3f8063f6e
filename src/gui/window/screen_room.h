#pragma once

#include <QSize>

class QScreen;

namespace kvn {

// The room a window can count on on a screen, in device-independent pixels: the screen's
// available area where the display server tells panels and docks apart (X11, macOS). A
// Wayland client sees only the whole output, while the compositor keeps a part of it for its
// own panels; a window that insists on more than the compositor gives it (when maximised,
// for one) is a protocol error that ends the app. There a reserve for what it cannot see is
// taken off.
struct ScreenRoom {
    // Taken off a Wayland output on each axis: a top bar and a dock (32 and 64 on common
    // desktops).
    static constexpr QSize kHiddenPanels{96, 96};

    // `available` is the screen's available size; `panelsHidden` says that the server does not
    // report its panels (Wayland). Never less than half the available size.
    static QSize of(const QSize& available, bool panelsHidden);
    // The room on `screen` (the primary screen when null; 1280x800 without any screen).
    static QSize of(const QScreen* screen);
    // Whether the display server hides its panels from its clients (Wayland).
    static bool panelsHidden();
};

}  // namespace kvn
