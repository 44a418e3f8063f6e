/*
 * Asks an X11 window manager, through raw xcb calls, to open its own menu for one of our windows.
 * The request goes out only after Qt reports an X11 connection and the root window's list of
 * supported features names the menu message. The pointer is then released and a client message
 * sent to the root. A build without xcb answers false at once.
 */
#include "gui/window/system_window_menu.h"

#include <QGuiApplication>
#include <QWindow>

#ifdef KVN_HAVE_XCB
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#endif

namespace kvn {

#ifdef KVN_HAVE_XCB
namespace {

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    // The 0 lets the server create an unknown name, so a valid atom alone does not prove support.
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookie, nullptr);
    if (!reply) return XCB_ATOM_NONE;
    const xcb_atom_t a = reply->atom;
    std::free(reply);
    return a;
}

// Whether the window manager in charge lists `wanted` in the root window's _NET_SUPPORTED.
// Asked at each use: the window manager may have been replaced since.
bool supported(xcb_connection_t* c, xcb_window_t root, xcb_atom_t wanted) {
    const xcb_atom_t list = atom(c, "_NET_SUPPORTED");
    if (list == XCB_ATOM_NONE || wanted == XCB_ATOM_NONE) return false;
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(c, 0, root, list, XCB_ATOM_ATOM, 0, 4096);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(c, cookie, nullptr);
    if (!reply) return false;
    bool found = false;
    // A root window without the property replies with format 0, which leaves `found` false.
    if (reply->format == 32) {
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        const int count = xcb_get_property_value_length(reply) / 4;
        for (int i = 0; i < count && !found; ++i) found = atoms[i] == wanted;
    }
    std::free(reply);
    return found;
}

}  // namespace
#endif

bool showSystemWindowMenu(QWindow* window, const QPoint& globalPos) {
#ifdef KVN_HAVE_XCB
    if (!window) return false;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    // Null when Qt runs on another platform, such as Wayland.
    if (!x11 || !x11->connection()) return false;
    xcb_connection_t* c = x11->connection();
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (!screen) return false;
    const xcb_atom_t showMenu = atom(c, "_GTK_SHOW_WINDOW_MENU");
    if (!supported(c, screen->root, showMenu)) return false;
    // The press's own grab would keep the pointer from the window manager's menu.
    xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
    // X11 counts in device pixels: at a ratio of 2, (100, 40) becomes (200, 80).
    const QPoint native = globalPos * window->devicePixelRatio();
    xcb_client_message_event_t message;
    std::memset(&message, 0, sizeof message);
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = static_cast<xcb_window_t>(window->winId());
    message.type = showMenu;
    message.data.data32[0] = 2;  // the core pointer's device
    message.data.data32[1] = static_cast<uint32_t>(native.x());
    message.data.data32[2] = static_cast<uint32_t>(native.y());
    xcb_send_event(c, 0, screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    // xcb buffers its requests, so without a flush the message could sit unsent.
    xcb_flush(c);
    // True means the request was sent; no answer is awaited.
    return true;
#else
    Q_UNUSED(window);
    Q_UNUSED(globalPos);
    return false;
#endif
}

}  // namespace kvn
