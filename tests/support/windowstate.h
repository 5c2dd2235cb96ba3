#pragma once

#include <QString>

// Asks the window manager of an X display to maximise a client window or restore it, as a click
// on its maximise button does (an EWMH _NET_WM_STATE message to the root window). False when the
// display cannot be reached or there is no xcb.
bool setMaximized(const QString &display, unsigned long window, bool maximized);
