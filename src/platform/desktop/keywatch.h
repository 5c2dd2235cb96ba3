#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

// Reports every key pressed in the application's windows as the window system delivers it. On
// X11 the press reaches the application before an input method filters it, so this sees also the
// keys an input method takes for itself (composing in its own window, switching itself on or
// off), which never arrive as key events. Elsewhere it reports nothing.
class KeyPressWatch final : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    explicit KeyPressWatch(QObject *parent = nullptr);
    ~KeyPressWatch() override;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

signals:
    void keyPressed();

private:
    bool m_installed = false;
};
