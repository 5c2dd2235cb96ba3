/*
 * Opens its own short-lived connection to the display, sends one message to the root window and
 * disconnects. Built without xcb, the function just returns false.
 */
#include "support/windowstate.h"

#ifdef QUILLORA_HAVE_XCB
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {
xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    // The 0 has the server create the atom if it does not exist yet. The caller owns the reply,
    // hence the free below.
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr);
    xcb_atom_t result = XCB_ATOM_NONE;
    if (reply)
        result = reply->atom;
    std::free(reply);
    return result;
}
} // namespace

bool setMaximized(const QString &display, unsigned long window, bool maximized)
{
    int screenNumber = 0;
    xcb_connection_t *connection = xcb_connect(display.toLocal8Bit().constData(), &screenNumber);
    if (!connection || xcb_connection_has_error(connection)) {
        // A failed xcb_connect still returns an object that must be released.
        xcb_disconnect(connection);
        return false;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // Screens can only be stepped through: display ":0.1" gives number 1, so one step.
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    xcb_client_message_event_t message;
    std::memset(&message, 0, sizeof message);
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = static_cast<xcb_window_t>(window);
    message.type = atom(connection, "_NET_WM_STATE");
    message.data.data32[0] = maximized ? 1 : 0; // add or remove
    message.data.data32[1] = atom(connection, "_NET_WM_STATE_MAXIMIZED_VERT");
    message.data.data32[2] = atom(connection, "_NET_WM_STATE_MAXIMIZED_HORZ");
    message.data.data32[3] = 2; // from a pager or the user
    xcb_send_event(connection, 0, screens.data->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char *>(&message));
    // True means the request was sent, not that the window manager has followed it.
    const bool ok = xcb_flush(connection) > 0;
    xcb_disconnect(connection);
    return ok;
}
#else
bool setMaximized(const QString &, unsigned long, bool)
{
    return false;
}
#endif
