#include "platform/desktop/windowframe.h"

#include "platform/desktop/x11.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstdlib>

namespace windowframe {

QRect limitedToArea(const QRect &outer, const QRect &area)
{
    if (area.isEmpty())
        return outer;
    const int width = std::clamp(outer.width(), 0, area.width());
    const int height = std::clamp(outer.height(), 0, area.height());
    const int left = std::clamp(outer.left(), area.left(), area.left() + area.width() - width);
    const int top = std::clamp(outer.top(), area.top(), area.top() + area.height() - height);
    return {left, top, width, height};
}

QRect availableArea()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableVirtualGeometry() : QRect();
}

} // namespace windowframe

OuterFrame::OuterFrame(QWidget *window) : QObject(window), m_window(window)
{
#ifdef QUILLORA_HAVE_XCB
    m_x11 = x11::connection() != nullptr;
#endif
    m_wayland = QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    if (m_x11)
        QCoreApplication::instance()->installNativeEventFilter(this);
    else
        window->installEventFilter(this);
}

bool OuterFrame::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Show && m_pending) {
        const QRect outer = *m_pending;
        m_pending.reset();
        const QWindow *handle = m_window->windowHandle();
        place(outer, handle ? handle->frameMargins() : QMargins());
    }
    return QObject::eventFilter(watched, event);
}

OuterFrame::~OuterFrame()
{
    if (m_x11 && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

void OuterFrame::setBounds(const QRect &outer)
{
    if (!m_window)
        return;
    const QRect wanted = windowframe::limitedToArea(outer, windowframe::availableArea());
    if (m_wayland) {
        // The compositor places the window and tells no place, and the frame Qt draws around it
        // is no part of what the user sized: the size is the client's, the place stays as given.
        m_waylandPlace = wanted.topLeft();
        if (m_fixed)
            m_window->setFixedSize(wanted.size());
        else
            m_window->resize(wanted.size());
        return;
    }
    if (!m_x11) {
        const QWindow *handle = m_window->windowHandle();
        place(wanted, handle ? handle->frameMargins() : QMargins());
        // A window not shown yet may get a frame when it is: placed again then.
        if (m_window->isVisible())
            m_pending.reset();
        else
            m_pending = wanted;
        return;
    }
    m_pending = wanted;
    // A hidden window is unmapped, or about to be: its next frame is known when it maps again.
    if (!m_window->isVisible())
        m_mapped = false;
    if (m_mapped) {
        settle(false);
        return;
    }
    // Not mapped: the frame is not there to be measured. Put the frame's corner in place now (the
    // window manager honours that before it knows the frame) with the size of the last frame
    // known; the exact size follows once the window is mapped.
    if (m_fixed)
        m_window->setFixedSize(wanted.size().shrunkBy(m_extents));
    else
        m_window->resize(wanted.size().shrunkBy(m_extents));
    m_window->move(wanted.topLeft());
}

QRect OuterFrame::bounds() const
{
    if (m_pending)
        return *m_pending;
    if (!m_window)
        return {};
    if (m_wayland)
        return {m_waylandPlace, m_window->size()};
    if (!m_x11)
        return m_window->frameGeometry();
    return m_window->geometry().marginsAdded(m_extents);
}

QMargins OuterFrame::frame() const
{
    if (m_x11 || !m_window)
        return m_extents;
    const QWindow *handle = m_window->windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}

void OuterFrame::setBoundsAfterFrameChange(const QRect &outer)
{
    if (!m_window || !m_mapped) {
        setBounds(outer);
        return;
    }
    m_pending = windowframe::limitedToArea(outer, windowframe::availableArea());
    // Placed when _NET_FRAME_EXTENTS changes; a window manager that keeps them as they were
    // sends nothing.
    QTimer::singleShot(1000, this, [this] { settle(false); });
}

bool OuterFrame::decorationsChangeInPlace() const
{
#ifdef QUILLORA_HAVE_XCB
    xcb_connection_t *connection = x11::connection();
    if (!m_x11 || !m_mapped || !m_window || !m_window->windowHandle() || !connection)
        return false;
    // A window manager names itself on the root window (EWMH).
    const xcb_atom_t check = x11::internAtom(connection, "_NET_SUPPORTING_WM_CHECK");
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, x11::rootWindow(connection), check, XCB_ATOM_WINDOW, 0, 1),
        nullptr);
    const bool managed = reply && reply->type == XCB_ATOM_WINDOW && xcb_get_property_value_length(reply) == 4;
    std::free(reply);
    return managed;
#else
    return false;
#endif
}

void OuterFrame::activate()
{
    if (m_window && QGuiApplication::platformName() != QLatin1String("wayland"))
        m_window->activateWindow();
}

void OuterFrame::place(const QRect &outer, const QMargins &frame)
{
    const QRect client = outer.marginsRemoved(frame);
    if (m_fixed)
        m_window->setFixedSize(client.size());
    // The client's own place and size: the frame goes around it.
    m_window->setGeometry(client);
}

void OuterFrame::settle(bool justMapped)
{
    if (!m_window || !m_mapped)
        return;
    bool published = false;
    const QMargins before = m_extents;
    m_extents = readExtents(&published);
    const bool changed = published && !justMapped && m_extents != before;
    if (m_pending) {
        const QRect outer = *m_pending;
        m_pending.reset();
        place(outer, m_extents);
        if (!published)
            m_placedBeforeFrame = Placed{outer, outer.marginsRemoved(m_extents)};
    } else if (m_placedBeforeFrame && published) {
        // A window manager that publishes the frame only after mapping (fluxbox): the bounds
        // were applied with the frame not yet known; again now, unless the window has moved.
        if (m_window->geometry() == m_placedBeforeFrame->client)
            place(m_placedBeforeFrame->outer, m_extents);
        m_placedBeforeFrame.reset();
    }
    if (justMapped)
        emit mapped();
    else if (changed)
        emit frameChanged();
}

QMargins OuterFrame::readExtents(bool *published) const
{
#ifdef QUILLORA_HAVE_XCB
    xcb_connection_t *connection = x11::connection();
    const xcb_window_t window = static_cast<xcb_window_t>(m_window->internalWinId());
    if (connection && window) {
        // A window the window manager has not put into a frame has none, whatever its
        // _NET_FRAME_EXTENTS still say: Metacity takes an undecorated window out of its frame and
        // leaves the old extents on it.
        xcb_query_tree_reply_t *tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr);
        const bool unframed = tree && tree->parent == tree->root;
        std::free(tree);
        if (unframed && m_mapped && m_window->windowFlags().testFlag(Qt::FramelessWindowHint)) {
            if (published)
                *published = true;
            return {};
        }
        const xcb_atom_t extents = x11::internAtom(connection, "_NET_FRAME_EXTENTS");
        xcb_get_property_reply_t *reply = xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, window, extents, XCB_ATOM_CARDINAL, 0, 4), nullptr);
        QMargins margins;
        bool found = false;
        if (reply && reply->type == XCB_ATOM_CARDINAL && reply->format == 32
            && xcb_get_property_value_length(reply) == 16) {
            const auto *v = static_cast<const uint32_t *>(xcb_get_property_value(reply));
            // left, right, top, bottom
            margins = QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3]));
            found = true;
        }
        std::free(reply);
        if (published)
            *published = found;
        if (found)
            return margins;
    }
#endif
    // No window manager that says it (or none at all): what Qt finds by walking the window tree.
    const QWindow *handle = m_window->windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}

bool OuterFrame::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
#ifdef QUILLORA_HAVE_XCB
    if (!m_window || eventType != "xcb_generic_event_t")
        return false;
    const xcb_window_t window = static_cast<xcb_window_t>(m_window->internalWinId());
    if (!window)
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    switch (event->response_type & ~0x80) {
    case XCB_MAP_NOTIFY:
        if (reinterpret_cast<const xcb_map_notify_event_t *>(event)->window == window) {
            m_mapped = true;
            // After Qt has taken the event in: the window is then exposed and its geometry current.
            QMetaObject::invokeMethod(
                this, [this] { settle(true); }, Qt::QueuedConnection);
        }
        break;
    case XCB_UNMAP_NOTIFY:
        if (reinterpret_cast<const xcb_unmap_notify_event_t *>(event)->window == window)
            m_mapped = false;
        break;
    case XCB_PROPERTY_NOTIFY: {
        const auto *property = reinterpret_cast<const xcb_property_notify_event_t *>(event);
        // A frame that changes while mapped (decorations switched off or on in place, a window
        // manager that publishes it only after mapping, or changes it on maximise): measured
        // again each time, never kept from the first map.
        if (property->window == window && m_mapped) {
            xcb_connection_t *connection = x11::connection();
            if (connection && property->atom == x11::internAtom(connection, "_NET_FRAME_EXTENTS"))
                QMetaObject::invokeMethod(
                    this, [this] { settle(false); }, Qt::QueuedConnection);
        }
        break;
    }
    default: break;
    }
#else
    Q_UNUSED(eventType);
    Q_UNUSED(message);
#endif
    return false;
}
