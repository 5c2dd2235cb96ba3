/*
 * Listens to the application's native XCB events and turns key presses into a signal, leaving the
 * events themselves untouched.
 */
#include "platform/desktop/keywatch.h"

#include "platform/desktop/x11.h"

#include <QCoreApplication>

KeyPressWatch::KeyPressWatch(QObject *parent) : QObject(parent)
{
#ifdef QUILLORA_HAVE_XCB
    m_installed = x11::connection() != nullptr;
#endif
    if (m_installed)
        QCoreApplication::instance()->installNativeEventFilter(this);
}

KeyPressWatch::~KeyPressWatch()
{
    // The application object may already be gone when this is destroyed.
    if (m_installed && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool KeyPressWatch::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
#ifdef QUILLORA_HAVE_XCB
    // The mask drops the top bit, which X11 sets on events sent by another client.
    if (eventType == "xcb_generic_event_t"
        && (static_cast<const xcb_generic_event_t *>(message)->response_type & ~0x80) == XCB_KEY_PRESS)
        emit keyPressed();
#else
    Q_UNUSED(eventType);
    Q_UNUSED(message);
#endif
    // False lets Qt go on handling the event.
    return false;
}
