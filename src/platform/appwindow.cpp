/*
 * Keeps a title and a taskbar button choice for one main window and applies them to it. Both
 * setters store their value first, so they may be called before attach, which then applies what
 * was stored through reapply. The taskbar part acts only under X11; elsewhere the choice is kept
 * without effect.
 */
#include "platform/appwindow.h"

#include <QGuiApplication>
#include <QWindow>

#ifdef QUILLORA_HAVE_XCB
#include <xcb/xcb.h>
#endif

ApplicationWindow &ApplicationWindow::instance()
{
    static ApplicationWindow window;
    return window;
}

void ApplicationWindow::attach(QWidget *mainWindow)
{
    m_main = mainWindow;
    reapply();
}

void ApplicationWindow::setTitle(const QString &title)
{
    m_title = title;
    if (m_main)
        m_main->setWindowIconText(title);
}

void ApplicationWindow::setTaskbarButtonShown(bool shown)
{
    m_taskbarShown = shown;
    applyTaskbarState();
}

void ApplicationWindow::reapply()
{
    if (!m_main)
        return;
    m_main->setWindowIconText(m_title);
    applyTaskbarState();
}

#ifdef QUILLORA_HAVE_XCB
namespace {
// Asks the X server for the atom's number and waits for the reply. The 0 makes the server create a
// missing atom, so NONE here means that the request failed.
xcb_atom_t internAtom(xcb_connection_t *connection, const char *name)
{
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(qstrlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    // The reply is allocated by xcb and is the caller's to free; a null one does no harm here.
    free(reply);
    return atom;
}
} // namespace
#endif

void ApplicationWindow::applyTaskbarState()
{
#ifdef QUILLORA_HAVE_XCB
    if (!m_main || QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return;
    xcb_connection_t *connection = x11->connection();
    // winId() creates the native window if there is none yet, so there is an id to set the
    // property on before the first show.
    const auto window = static_cast<xcb_window_t>(m_main->winId());
    const xcb_atom_t state = internAtom(connection, "_NET_WM_STATE");
    const xcb_atom_t skipTaskbar = internAtom(connection, "_NET_WM_STATE_SKIP_TASKBAR");
    if (state == XCB_ATOM_NONE || skipTaskbar == XCB_ATOM_NONE)
        return;
    if (m_main->isVisible()) {
        // A mapped window asks the window manager through a client message to the root window.
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = state;
        event.data.data32[0] = m_taskbarShown ? 0 /* remove */ : 1 /* add */;
        event.data.data32[1] = skipTaskbar;
        event.data.data32[3] = 1; // source: normal application
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        xcb_send_event(connection, 0, screen->root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&event));
    } else if (m_taskbarShown) {
        // An unmapped window carries the state in its property, which the window manager reads
        // when the window maps.
        xcb_delete_property(connection, window, state);
    } else {
        // Replace mode keeps a repeated call from listing the atom twice.
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, state, XCB_ATOM_ATOM, 32, 1, &skipTaskbar);
    }
    // xcb only queues requests; without the flush the change could wait until something else sends
    // the queue.
    xcb_flush(connection);
#endif
}
