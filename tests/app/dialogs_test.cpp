/*
 * Opens the settings dialogs through the main window's own actions, works them with simulated
 * clicks and keys, and checks what the window, its settings and the next instance make of it. A
 * modal dialog holds up the code that opened it, so runWhileOpen queues the test's work first and
 * triggers the action second. The work handed over has to close the dialog, or the test would not
 * go on. Results are read once runWhileOpen has returned.
 */
#include "mainwindowfixture.h"

#include "app/tquillora.h"
#include "platform/text/richedit.h"
#include "saver/picturelistseditor.h"
#include "settings/tbase.h"
#include "settings/tfcustmenu.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

using SettingsDialogs = MainWindowFixture;

namespace {
// Runs the command; while its dialog is open, notes the timer's state and hands the dialog to act.
template <typename Dialog>
bool runWhileOpen(TQuillora &w, const char *command, const std::function<void(Dialog &)> &act)
{
    // Starts as true, so a command that opens no dialog looks like a running timer and fails the
    // callers that expect a stopped one.
    bool timerActive = true;
    bool found = false;
    // A zero timer fires only when an event loop runs, and the next one to run is the dialog's
    // own, so the lambda finds the dialog open. The locals it captures by reference are still
    // there, as trigger() is waiting for the dialog to close.
    QTimer::singleShot(0, [&] {
        timerActive = w.Timer1->isActive();
        auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget());
        found = dialog != nullptr;
        if (dialog)
            act(*dialog);
    });
    w.action(QString::fromLatin1(command))->trigger();
    EXPECT_TRUE(found) << command;
    return timerActive;
}

void cancel(QDialog &dialog)
{
    QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("Button1")), Qt::LeftButton);
}
} // namespace

TEST_F(SettingsDialogs, TimerIsStoppedWhileEitherDialogIsOpen)
{
    TQuillora &w = createWindow();
    w.show();
    for (const char *command : {"K3", "MenuItem9"}) {
        // Shown beforehand, so that finding it hidden afterwards proves the command hid it.
        w.ShadowMemo->show();
        bool attached = false;
        EXPECT_FALSE(runWhileOpen<TFCustMenu>(w, command, [&](TFCustMenu &dialog) {
            attached = dialog.findChild<PictureListsEditor *>() != nullptr;
            cancel(dialog);
        })) << command;
        EXPECT_TRUE(attached) << command;
        EXPECT_TRUE(w.Timer1->isActive()) << command;
        EXPECT_EQ(w.Timer1->interval(), 1000);
        EXPECT_FALSE(w.ShadowMemo->isVisible());
    }
    EXPECT_FALSE(runWhileOpen<TBase>(w, "K2", [](TBase &dialog) { cancel(dialog); }));
    EXPECT_TRUE(w.Timer1->isActive());
    EXPECT_TRUE(m_dialogs.errors().isEmpty());
}

TEST_F(SettingsDialogs, FrameUncheckedAndConfirmedRemovesTheCaptionOfTheMainWindow)
{
    TQuillora &w = createWindow();
    w.show();
    auto setFrame = [](bool on) {
        return [on](TFCustMenu &dialog) {
            auto *frame = dialog.findChild<QCheckBox *>(QStringLiteral("FormOnOff"));
            // A click toggles the box, so it is clicked only when its state differs from the one
            // wanted.
            if (frame->isChecked() != on)
                QTest::mouseClick(frame, Qt::LeftButton);
            QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("OkButton")), Qt::LeftButton);
        };
    };
    runWhileOpen<TFCustMenu>(w, "K3", setFrame(false));
    EXPECT_TRUE(w.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_FALSE(w.Settings.WindowWaku);
    EXPECT_FALSE(w.action(QStringLiteral("waku2"))->isChecked());
    runWhileOpen<TFCustMenu>(w, "K3", setFrame(true));
    EXPECT_FALSE(w.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(w.Settings.WindowWaku);
}

TEST_F(SettingsDialogs, DocumentDialogAppliesToolbarWrapAndBackgroundToTheWindow)
{
    TQuillora &w = createWindow();
    w.show();
    // Queued before the dialog opens, because the click on BackColor asks for a colour at once.
    m_dialogs.answerColor(QColor(Qt::yellow));
    runWhileOpen<TFCustMenu>(w, "K3", [](TFCustMenu &dialog) {
        QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("BackColor")), Qt::LeftButton);
        QTest::mouseClick(dialog.findChild<QCheckBox *>(QStringLiteral("ToolBar4")), Qt::LeftButton);
        QTest::mouseClick(dialog.findChild<QCheckBox *>(QStringLiteral("TextRiturn")), Qt::LeftButton);
        // Escape closes the dialog and keeps the changes, as the checks below expect; cancelling
        // goes through Button1.
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    // The setting is a decimal number with red in the lowest byte: yellow is red 255, green 255,
    // blue 0, which gives 0x00FFFF, stored as 65535.
    EXPECT_EQ(w.Settings.CurBackColor, QString::number(0x00FFFF));
    EXPECT_FALSE(w.FileMenuBar->isVisible());
    EXPECT_FALSE(w.Settings.ToolBar3);
    EXPECT_FALSE(w.Settings.TextRiturn);
    EXPECT_FALSE(w.Memo1->wordWrap());
    EXPECT_EQ(w.Memo1->backgroundColor(), QColor(Qt::yellow));
}

// The startup dialog writes the real store; the next instance reads what was typed, as typed.
TEST_F(SettingsDialogs, StartupValuesConfirmedWithEscapeReachTheNextInstance)
{
    // The size travels as text, so a zero, letters and nothing at all must come back unaltered.
    // For the empty string Backspace clears the box and keyClicks types nothing.
    for (const QString &typed : {QStringLiteral("0"), QStringLiteral("abc"), QString()}) {
        TQuillora &w = createWindow();
        w.show();
        const QString readAtStart = w.Startup.IniFontSize;
        runWhileOpen<TBase>(w, "K2", [&](TBase &dialog) {
            auto *size = dialog.findChild<QLineEdit *>(QStringLiteral("FontSize"));
            size->setFocus();
            size->selectAll();
            QTest::keyClick(size, Qt::Key_Backspace);
            QTest::keyClicks(size, typed);
            QTest::keyClick(&dialog, Qt::Key_Escape);
        });
        EXPECT_TRUE(m_dialogs.errors().isEmpty());
        EXPECT_EQ(w.Startup.IniFontSize, readAtStart); // this instance keeps what it read
        TQuillora &next = createWindow();
        EXPECT_EQ(next.Startup.IniFontSize, typed);
        // The fields nobody touched must come through the same write intact.
        EXPECT_EQ(next.Startup.IniBackColor, QStringLiteral("16777215"));
        EXPECT_EQ(next.Startup.IniFontColor, QStringLiteral("16711935"));
        EXPECT_EQ(next.Startup.IniFontName, QStringLiteral("ＭＳ ゴシック"));
    }
}
