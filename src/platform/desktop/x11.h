#pragma once

// Small helpers for the few X11 requests Qt does not make for us. Only for builds with xcb and
// only while the application runs on the xcb platform (x11Connection() is null otherwise).
#ifdef QUILLORA_HAVE_XCB
#include <xcb/xcb.h>

namespace x11 {

// The application's X connection, or null when it does not run on X11.
xcb_connection_t *connection();
xcb_window_t rootWindow(xcb_connection_t *connection);
// XCB_ATOM_NONE when the server cannot make it.
xcb_atom_t internAtom(xcb_connection_t *connection, const char *name);

} // namespace x11
#endif
