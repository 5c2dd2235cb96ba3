/*
 * Stands in for the main window and keeps what a dialog does to it in public members that a test
 * can inspect. The accessors return references to those members, so edits to the settings or the
 * two texts land here directly. The click overrides flip flags in that same settings object and,
 * like applyTaskbar, append to one list, which therefore shows the order of the calls.
 */
#pragma once

#include "platform/desktop/dialogservice.h"
#include "settings/documentwindow.h"

#include <QColor>
#include <QImage>
#include <QStringList>

#include <array>

// A main window for the settings dialogs' tests: real records, scripted dialogs, toggles that
// invert their flag and note that they ran, and seven distinct built-in pictures.
class FakeDocumentWindow final : public DocumentWindow {
public:
    FakeDocumentWindow()
    {
        settings.resetSaverValues();
        // The same number as editorBackground starts with, here held as text.
        settings.CurBackColor = QStringLiteral("16777215");
        const QColor colors[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::cyan, Qt::magenta, Qt::gray};
        for (int k = 1; k <= 7; ++k) {
            // Size and colour both tell the pictures apart: number 1 is 9x9 and red, number 7 is
            // 15x15 and gray.
            builtIn[static_cast<size_t>(k)] = QImage(8 + k, 8 + k, QImage::Format_RGB32);
            builtIn[static_cast<size_t>(k)].fill(colors[k - 1]);
        }
    }

    DocumentSettings &documentSettings() override { return settings; }
    const StartupSettings &startupSettings() const override { return startup; }
    DialogService &dialogService() const override { return dialogs; }

    void CustMenu1Click() override { toggle(settings.FileMenuOn, QStringLiteral("CustMenu1Click")); }
    void ToolBar1Click() override { toggle(settings.ToolBar3, QStringLiteral("ToolBar1Click")); }
    void waku2Click() override { toggle(settings.WindowWaku, QStringLiteral("waku2Click")); }
    void applyTaskbar() override
    {
        // A copy taken at the call: a later change of TaskBar1 shows here only after another call.
        taskbarShown = settings.TaskBar1;
        calls << QStringLiteral("applyTaskbar");
    }
    void setEditorWordWrap(bool on) override { wordWrap = on; }
    void setEditorBackground(int winColor) override { editorBackground = winColor; }

    QString &positionText() override { return position; }
    QString &offsetText() override { return offset; }
    QImage builtInPicture(int k) const override
    {
        // Slot 0 is never filled, so 0 gives a null image just as 8 does.
        return (k >= 1 && k <= 7) ? builtIn[static_cast<size_t>(k)] : QImage();
    }
    void restoreSaverPicture(int k) override { restoredSaverPictures << k; }

    void toggle(bool &flag, const QString &name)
    {
        // The flag is a member of settings, so two clicks restore it but leave two names in calls.
        flag = !flag;
        calls << name;
    }

    DocumentSettings settings;
    StartupSettings startup = StartupSettings::defaults();
    // Mutable because the const dialogService() hands it out as a non-const reference.
    mutable ScriptedDialogService dialogs;
    QStringList calls;
    bool taskbarShown = true;
    bool wordWrap = true;
    int editorBackground = 16777215;
    QString position = QStringLiteral("1");
    QString offset = QStringLiteral("0");
    std::array<QImage, 8> builtIn;
    QList<int> restoredSaverPictures;
};
