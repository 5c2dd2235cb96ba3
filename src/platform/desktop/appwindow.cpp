#include "platform/desktop/appwindow.h"

#include "platform/desktop/x11.h"

#include <QWindow>

#include <cstdlib>
#include <vector>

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

void ApplicationWindow::applyTaskbarState()
{
#ifdef QUILLORA_HAVE_XCB
    xcb_connection_t *connection = x11::connection();
    if (!m_main || !connection)
        return;
    const auto window = static_cast<xcb_window_t>(m_main->winId());
    const xcb_atom_t state = x11::internAtom(connection, "_NET_WM_STATE");
    const xcb_atom_t skipTaskbar = x11::internAtom(connection, "_NET_WM_STATE_SKIP_TASKBAR");
    if (state == XCB_ATOM_NONE || skipTaskbar == XCB_ATOM_NONE)
        return;
    // Whether the window is mapped is the server's to say: the widget is "visible" already while
    // its show event runs, before Qt maps it, and a window manager drops requests for a window
    // it does not manage yet.
    xcb_get_window_attributes_reply_t *attributes =
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr);
    const bool mapped = attributes && attributes->map_state != XCB_MAP_STATE_UNMAPPED;
    std::free(attributes);
    if (mapped) {
        // A mapped window asks the window manager through a client message to the root window.
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = state;
        event.data.data32[0] = m_taskbarShown ? 0 /* remove */ : 1 /* add */;
        event.data.data32[1] = skipTaskbar;
        event.data.data32[3] = 1; // source: normal application
        xcb_send_event(connection, 0, x11::rootWindow(connection),
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&event));
    } else {
        // An unmapped window carries the state in its property, which the window manager reads
        // when the window maps (Qt keeps atoms it does not know of when it maps the window).
        std::vector<xcb_atom_t> atoms;
        xcb_get_property_reply_t *reply = xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, window, state, XCB_ATOM_ATOM, 0, 1024), nullptr);
        if (reply && reply->type == XCB_ATOM_ATOM && reply->format == 32) {
            const auto *values = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply));
            atoms.assign(values, values + xcb_get_property_value_length(reply) / 4);
        }
        std::free(reply);
        std::erase(atoms, skipTaskbar);
        if (!m_taskbarShown)
            atoms.push_back(skipTaskbar);
        if (atoms.empty())
            xcb_delete_property(connection, window, state);
        else
            xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, state, XCB_ATOM_ATOM, 32,
                                static_cast<uint32_t>(atoms.size()), atoms.data());
    }
    xcb_flush(connection);
#endif
}
