#pragma once

#include "settings/documentsettings.h"
#include "settings/startupsettings.h"

#include <QImage>
#include <QString>

class DialogService;

// What the settings dialogs need of the main window: its records, the appearance toggles and
// the few window parts they apply directly. The main window implements it; dialogs get it at
// construction and write their results into it before they close.
class DocumentWindow {
public:
    virtual ~DocumentWindow() = default;

    virtual DocumentSettings &documentSettings() = 0;
    virtual const StartupSettings &startupSettings() const = 0;
    virtual DialogService &dialogService() const = 0;

    // Each inverts its flag and applies it to the window.
    virtual void CustMenu1Click() = 0;
    virtual void ToolBar1Click() = 0;
    virtual void waku2Click() = 0;
    // Shows or hides the taskbar button by TaskBar1.
    virtual void applyTaskbar() = 0;
    virtual void setEditorWordWrap(bool on) = 0;
    virtual void setEditorBackground(int winColor) = 0;

    // Working values of the picture-lists editor kept by the window: the slot being chosen and
    // the offset of the four slots, as decimal texts.
    virtual QString &positionText() = 0;
    virtual QString &offsetText() = 0;
    // Built-in picture k (1..7).
    virtual QImage builtInPicture(int k) const = 0;
    // Gives the saver panel's picture Img<k> (1..7) the built-in picture k.
    virtual void restoreSaverPicture(int k) = 0;
};
