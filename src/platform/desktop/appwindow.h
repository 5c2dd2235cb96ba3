#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

// Stands in for the application's own hidden top-level window: it carries the application title
// (the text of the taskbar button) and whether that button is shown. On X11 the title is the
// main window's icon name and the button is removed through _NET_WM_STATE_SKIP_TASKBAR; the state
// is kept here too, so it can be read on any platform.
class ApplicationWindow final {
public:
    static ApplicationWindow &instance();

    // The window that shows the title and the taskbar button; may be replaced (tests).
    void attach(QWidget *mainWindow);
    QWidget *mainWindow() const { return m_main; }

    QString title() const { return m_title; }
    void setTitle(const QString &title);

    bool taskbarButtonShown() const { return m_taskbarShown; }
    void setTaskbarButtonShown(bool shown);
    // Re-applies the stored state to the native window (after the window is recreated or mapped).
    void reapply();

private:
    ApplicationWindow() = default;
    void applyTaskbarState();

    QPointer<QWidget> m_main;
    QString m_title;
    bool m_taskbarShown = true;
};
