/*
 * Borrows the X connection Qt already holds and uses it to find the root window and atoms; the two
 * lookups need a connection that is not null.
 */
#include "platform/desktop/x11.h"

#ifdef QUILLORA_HAVE_XCB
#include <QGuiApplication>

#include <cstdlib>
#include <cstring>

namespace x11 {

xcb_connection_t *connection()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto *native = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return native ? native->connection() : nullptr;
}

xcb_window_t rootWindow(xcb_connection_t *connection)
{
    return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
}

xcb_atom_t internAtom(xcb_connection_t *connection, const char *name)
{
    // Passing 0 lets the server create a missing atom; waiting for the reply costs a round trip.
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

} // namespace x11
#endif
