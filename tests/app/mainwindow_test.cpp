/*
 * Runs the main window inside the test process and checks its starting state, menus, toggles,
 * dialogs, help viewer, dragging, focus and closing. Tests call the handlers directly or trigger
 * the menu actions, then compare Settings, the ticks in the menus and the widgets, which have to
 * agree. Modal dialogs block their caller, so whatever operates them is queued on a zero timer
 * beforehand and runs in the dialog's own event loop. The help viewer is a separate top-level
 * window and is looked up by its object name.
 */
#include "mainwindowfixture.h"

#include "app/tquillora.h"
#include "app/tver.h"
#include "platform/desktop/appwindow.h"
#include "platform/desktop/helpviewer.h"
#include "platform/text/richedit.h"
#include "support/testdata.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

#include <sys/stat.h>

using MainWindow = MainWindowFixture;

TEST_F(MainWindow, StartsUntitledWithTheDefaultRecord)
{
    TQuillora &w = createWindow();
    // Child widgets report isVisible() only once their window is shown, so without this the
    // visibility checks below would fail.
    w.show();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("無題  -  ぱるもん Quillora"));
    EXPECT_EQ(ApplicationWindow::instance().title(), QStringLiteral("無題"));
    EXPECT_EQ(w.windowIconText(), QStringLiteral("無題"));
    EXPECT_EQ(w.CurFileName, QStringLiteral("無題"));
    // The suggested file name carries the extension, while the name shown for an untitled document
    // does not.
    EXPECT_EQ(w.DefFileName, QStringLiteral("無題.rtf"));
    // Goes with the timer's interval below: 60 ticks of 1000 ms make one minute.
    EXPECT_EQ(w.TicksPerMinute, 60);
    EXPECT_TRUE(w.Timer1->isActive());
    EXPECT_EQ(w.Timer1->interval(), 1000);
    EXPECT_FALSE(w.ShadowMemo->isVisible());
    EXPECT_FALSE(w.Memo1->modified());
    EXPECT_FALSE(w.Memo1->plainTextMode());

    const DocumentSettings &s = w.Settings;
    EXPECT_EQ(s.SaverTime, QStringLiteral("1"));
    for (const QString &size : {s.SaverTimeFont, s.SaverDateFont, s.SaverWordFont, s.TTiming})
        EXPECT_EQ(size, QStringLiteral("10"));
    EXPECT_EQ(s.SaverWord, QStringLiteral("ぱるもん\u3000Quillora"));
    for (bool off : {s.SaverOnOff, s.Motion, s.Sraid, s.SaverTimeMode, s.SaverDateMode, s.SaverWordMode})
        EXPECT_FALSE(off);
    for (bool on : {s.FileMenuOn, s.WindowWaku, s.ToolBar3, s.TaskBar1, s.TextRiturn})
        EXPECT_TRUE(on);
    // A lone line break and an empty string are different entries: entries 1 and 2 of
    // MotionDataPanel hold the former, entry 3 the latter.
    EXPECT_EQ(s.SraidData.rowCount(), 1);
    EXPECT_EQ(s.SraidData.entry(0), QStringLiteral("\n"));
    EXPECT_EQ(s.SraidData.entry(1), QStringLiteral("\n"));
    EXPECT_EQ(s.MotionDataPanel.rowCount(), 3);
    EXPECT_EQ(s.MotionDataPanel.entry(1), QStringLiteral("\n"));
    EXPECT_EQ(s.MotionDataPanel.entry(2), QStringLiteral("\n"));
    EXPECT_EQ(s.MotionDataPanel.entry(3), QString());
    EXPECT_EQ(s.SaverIntrvalP, QStringLiteral("1000"));
    EXPECT_TRUE(w.FileMenuBar->isVisible());
    EXPECT_TRUE(w.Memo1->wordWrap());
    EXPECT_TRUE(w.menu(QStringLiteral("File1"))->menuAction()->isVisible());
}

TEST_F(MainWindow, MenusCarryTheirCaptionsShortcutsAndInitialState)
{
    TQuillora &w = createWindow();
    // An empty shortcut stands for an action without one, since an empty string gives an empty
    // QKeySequence.
    struct Item {
        const char *name;
        const char16_t *caption;
        const char *shortcut;
    };
    const Item items[] = {
        {"New1", u"新規作成(&N)", "Ctrl+N"},
        {"Open1", u"開く(&O)...", "Ctrl+O"},
        {"Save1", u"上書き保存(&S)", "Ctrl+S"},
        {"SaveAs1", u"名前をつけて保存(&A)...", ""},
        {"Exit1", u"終了(&X)", ""},
        {"Undo1", u"元に戻す(&U)", "Ctrl+Z"},
        {"Cut1", u"切り取り(&T)", "Ctrl+X"},
        {"Copy1", u"ｺﾋﾟｰ(&C)", "Ctrl+C"},
        {"Paste1", u"貼り付け(&P)", "Ctrl+V"},
        {"K7", u"文字ﾌｫﾝﾄ", ""},
        {"K2", u"初期環境設定", ""},
        {"K3", u"文書設定", ""},
        {"K6", u"ヘルプ", ""},
        {"About1", u"ﾊﾞｰｼﾞｮﾝ情報", ""},
        {"MenuItem3", u"開く", ""},
        {"OldName11", u"なし", ""},
        {"MenuItem7", u"名前を付けて保存", ""},
        {"K9", u"文字フォント", ""},
        {"Exit2", u"終了（&X）", ""},
    };
    for (const Item &item : items) {
        QAction *a = w.action(QString::fromLatin1(item.name));
        // Fatal, because the next lines use the pointer.
        ASSERT_TRUE(a) << item.name;
        // Compared character by character, so half-width kana and full-width brackets in a caption
        // have to stay exactly as they are.
        EXPECT_EQ(a->text(), QString::fromUtf16(item.caption)) << item.name;
        EXPECT_EQ(a->shortcut(), QKeySequence(QString::fromLatin1(item.shortcut))) << item.name;
    }
    // With no recent files, the numbered places are hidden and OldName11 with its caption なし is
    // shown instead.
    for (const char *hidden : {"N2", "OldName1", "OldName5", "OldName21", "OldName51"})
        EXPECT_FALSE(w.action(QString::fromLatin1(hidden))->isVisible()) << hidden;
    EXPECT_TRUE(w.action(QStringLiteral("OldName11"))->isVisible());
    // Three settings with two actions each, one in the main menu and one in the context menu; all
    // start ticked.
    for (const char *ticked : {"CustMenu1", "ToolBar1", "waku2", "CustMenu", "ToolBar2", "waku1"})
        EXPECT_TRUE(w.action(QString::fromLatin1(ticked))->isChecked()) << ticked;
    EXPECT_EQ(w.PopupMenu1->defaultAction(), w.action(QStringLiteral("CustMenu")));
    EXPECT_TRUE(w.action(QStringLiteral("CustMenu"))->font().bold());
    const QStringList topLevel = {QStringLiteral("ﾌｧｲﾙ(&F)"), QStringLiteral("編集(&E)"), QStringLiteral("設定(&O)"),
                                  QStringLiteral("ヘルプ(&H)")};
    QStringList titles;
    for (QAction *a : w.menuBar()->actions())
        titles << a->text();
    EXPECT_EQ(titles, topLevel);
}

TEST_F(MainWindow, TogglesKeepFlagTicksAndWindowInStep)
{
    TQuillora &w = createWindow();
    w.show();
    // Ties a handler to the flag it flips and to the two actions that show the flag, so a single
    // loop can check all three settings alike.
    struct Toggle {
        void (TQuillora::*run)();
        bool DocumentSettings::*flag;
        const char *main, *context;
    };
    const Toggle toggles[] = {
        {&TQuillora::CustMenu1Click, &DocumentSettings::FileMenuOn, "CustMenu1", "CustMenu"},
        {&TQuillora::ToolBar1Click, &DocumentSettings::ToolBar3, "ToolBar1", "ToolBar2"},
        {&TQuillora::waku2Click, &DocumentSettings::WindowWaku, "waku2", "waku1"},
    };
    // Tells whether the setting has really taken effect in the window, apart from flag and ticks.
    // The frame is the reverse case: the window carries a hint when the frame is off, hence the
    // negation.
    auto shown = [&w](const Toggle &t) {
        if (t.flag == &DocumentSettings::FileMenuOn)
            return w.menu(QStringLiteral("File1"))->menuAction()->isVisible();
        if (t.flag == &DocumentSettings::ToolBar3)
            return w.FileMenuBar->isVisible();
        return !(w.windowFlags() & Qt::FramelessWindowHint);
    };
    for (const Toggle &t : toggles) {
        // All three flags start true, so the first run switches off and the second on again.
        for (bool expected : {false, true}) {
            (w.*t.run)();
            EXPECT_EQ(w.Settings.*t.flag, expected) << t.main;
            EXPECT_EQ(w.action(QString::fromLatin1(t.main))->isChecked(), expected) << t.main;
            EXPECT_EQ(w.action(QString::fromLatin1(t.context))->isChecked(), expected) << t.context;
            EXPECT_EQ(shown(t), expected) << t.main;
        }
        // The opposite-then-toggle pattern re-applies the flag's own state.
        w.Settings.*t.flag = !(w.Settings.*t.flag);
        (w.*t.run)();
        // The flag was turned to false by hand just before, so the handler's flip brings it back
        // to true and the window has to follow.
        EXPECT_TRUE(w.Settings.*t.flag) << t.main;
        EXPECT_TRUE(shown(t)) << t.main;
    }
}

TEST_F(MainWindow, FrameToggleKeepsPlaceSizeContentAndMenus)
{
    TQuillora &w = createWindow();
    w.show();
    w.Memo1->setPlainText(QStringLiteral("本文"));
    // Taken without the frame, because the frame's own size disappears when it is switched off.
    const QRect before = w.geometry();
    w.waku2Click();
    EXPECT_TRUE(w.windowFlags() & Qt::FramelessWindowHint);
    // Qt hides a window when its flags change, so the handler has to show it again.
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.geometry(), before);
    EXPECT_EQ(w.Memo1->toPlainText(), QStringLiteral("本文"));
    EXPECT_TRUE(w.menuBar()->isVisible());
    w.action(QStringLiteral("waku1"))->trigger(); // back through the context menu
    EXPECT_FALSE(w.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(w.geometry(), before);
}

TEST_F(MainWindow, TaskbarApplyFollowsTheFlagWithoutChangingIt)
{
    TQuillora &w = createWindow();
    w.show();
    EXPECT_TRUE(ApplicationWindow::instance().taskbarButtonShown());
    w.Settings.TaskBar1 = false;
    // Unlike the toggles, this only carries the flag over to the taskbar button and must not flip
    // it.
    w.applyTaskbar();
    EXPECT_FALSE(ApplicationWindow::instance().taskbarButtonShown());
    EXPECT_FALSE(w.Settings.TaskBar1);
    EXPECT_TRUE(w.isVisible());
    w.Settings.TaskBar1 = true;
    w.applyTaskbar();
    EXPECT_TRUE(ApplicationWindow::instance().taskbarButtonShown());
}

TEST_F(MainWindow, RunDialogStopsTheTimerAndHidesThePanelAfterwards)
{
    TQuillora &w = createWindow();
    w.show();
    // Hidden at the start, so it is shown by hand; otherwise the last check would pass without the
    // dialog having done anything.
    w.ShadowMemo->show();
    // Starts as true, so the check below fails if the code in the dialog never ran.
    bool timerWasActive = true;
    QTimer::singleShot(0, [&] {
        timerWasActive = w.Timer1->isActive();
        auto *box = qobject_cast<TVer *>(QApplication::activeModalWidget());
        ASSERT_TRUE(box);
        QTest::keyClick(box, Qt::Key_Escape);
    });
    // Returns only when the box has been closed by the Escape key queued above. The timer must
    // stand still while the box is open and run again at the old interval afterwards.
    w.About1Click();
    EXPECT_FALSE(timerWasActive);
    EXPECT_TRUE(w.Timer1->isActive());
    EXPECT_EQ(w.Timer1->interval(), 1000);
    EXPECT_FALSE(w.ShadowMemo->isVisible());
}

TEST_F(MainWindow, AboutBoxClosesOnButtonEnterAndEscape)
{
    // Way 0 clicks the button, 1 presses Return and 2 presses Escape.
    for (int way = 0; way < 3; ++way) {
        TVer box;
        QTimer::singleShot(0, [&] {
            if (way == 0)
                box.findChild<QPushButton *>(QStringLiteral("OkButton"))->click();
            else
                QTest::keyClick(&box, way == 1 ? Qt::Key_Return : Qt::Key_Escape);
        });
        // The button and Return give Rejected just as Escape does, so the result does not tell how
        // the box was closed.
        EXPECT_EQ(box.exec(), QDialog::Rejected) << way;
        // 280 pixels of client width; 165 outer height, caption and border included.
        EXPECT_EQ(box.geometry().width(), 280) << way;
        EXPECT_EQ(box.frameGeometry().height(), 165) << way;
    }
}

TEST_F(MainWindow, HelpOpensWithoutStoppingTheTimerAndReportsAMissingFile)
{
    TQuillora &w = createWindow();
    w.show();
    w.action(QStringLiteral("K6"))->trigger();
    EXPECT_TRUE(w.Timer1->isActive());
    QWidget *viewer = nullptr;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top->objectName() == QStringLiteral("HelpViewer") && top->isVisible())
            viewer = top;
    }
    ASSERT_TRUE(viewer);
    EXPECT_FALSE(viewer->isModal());
    EXPECT_EQ(HelpViewer::locate(QStringLiteral("no-such-help.HLP")), QString());
    // The viewer already open is used again: the message about the missing file is read from the
    // same widget found above.
    HelpViewer::showHelpTopics(QStringLiteral("no-such-help.HLP"), &w);
    auto *browser = qobject_cast<QTextBrowser *>(viewer);
    ASSERT_TRUE(browser);
    EXPECT_TRUE(browser->toPlainText().contains(QStringLiteral("no-such-help.HLP")));
    EXPECT_TRUE(browser->toPlainText().contains(QStringLiteral("見つかりません")));
    // Viewers are found by name among the visible top-level windows, so one left open could be
    // mistaken for another test's.
    viewer->close();
}

// A help file planted in the current folder (a download folder) is not shown, and a FIFO under
// a help file's name beside the executable is reported missing instead of blocking.
TEST_F(MainWindow, HelpComesOnlyFromWhereItWasInstalled)
{
    TQuillora &w = createWindow();
    const QString planted = QStringLiteral("planted-help.HLP");
    // The marker word shows whether this file's contents ever reached the viewer.
    writeFileBytes(QDir::current().filePath(planted), "<html><body>PLANTED</body></html>");
    EXPECT_EQ(HelpViewer::locate(planted), QString());
    // The executable's folder may be shared by test processes running at the same time; the pid
    // keeps their names apart.
    const QString fifoName = QStringLiteral("fifo-help-%1.HLP").arg(QCoreApplication::applicationPid());
    const QString fifo = QDir(QCoreApplication::applicationDirPath()).filePath(fifoName);
    // Opening a FIFO for reading waits until someone opens it for writing. Nobody does here, so a
    // viewer that simply opened the file would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QString &name : {planted, fifoName}) {
        HelpViewer::showHelpTopics(name, &w);
        QTextBrowser *browser = nullptr;
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (top->objectName() == QStringLiteral("HelpViewer") && top->isVisible())
                browser = qobject_cast<QTextBrowser *>(top);
        }
        ASSERT_TRUE(browser);
        EXPECT_FALSE(browser->toPlainText().contains(QStringLiteral("PLANTED")));
        EXPECT_TRUE(browser->toPlainText().contains(QStringLiteral("見つかりません"))) << name.toStdString();
        browser->close();
    }
    // It lies beside the executable, so it has to be removed by hand.
    QFile::remove(fifo);
}

TEST_F(MainWindow, LeftPressOnlyOnTheWindowsOwnAreaMoves)
{
    TQuillora &w = createWindow();
    w.show();
    const QPoint start = w.pos();
    // A press on the editor is the editor's own.
    QTest::mousePress(w.Memo1->viewport(), Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(w.Memo1->viewport(), QPoint(40, 40));
    QTest::mouseRelease(w.Memo1->viewport(), Qt::LeftButton, {}, QPoint(40, 40));
    // The drag of 30 pixels each way belongs to the editor and must not move the window.
    EXPECT_EQ(w.pos(), start);
}

TEST_F(MainWindow, LeftPressOnTheWindowsOwnAreaFollowsTheMouse)
{
    TQuillora &w = createWindow();
    w.show();
    const QPoint start = w.frameGeometry().topLeft();
    // The editor covers the window's own area; uncover a part of it.
    w.Memo1->hide();
    QWidget *own = w.findChild<QWidget *>(QStringLiteral("EditorArea"));
    const QPoint at = own->mapTo(&w, QPoint(50, 50));
    // Makes sure no other child lies over the chosen point, which would make it the wrong place to
    // press.
    ASSERT_EQ(w.childAt(at), own);
    // No window manager here to move it: the window follows the mouse until the button is released.
    QTest::mousePress(&w, Qt::LeftButton, {}, at);
    // Built by hand so that it states the left button as held: a move has no button of its own,
    // hence NoButton followed by LeftButton.
    QMouseEvent move(QEvent::MouseMove, QPointF(at + QPoint(20, 10)), w.mapToGlobal(QPointF(at + QPoint(20, 10))),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &move);
    QTest::mouseRelease(&w, Qt::LeftButton, {}, at + QPoint(20, 10));
    // The window has moved by exactly the distance between press and release.
    EXPECT_EQ(w.frameGeometry().topLeft(), start + QPoint(20, 10));
}

TEST_F(MainWindow, ClosingTheWindowClosesTheHelpViewerWhichKeepsNothingRunning)
{
    TQuillora &w = createWindow();
    w.show();
    w.action(QStringLiteral("K6"))->trigger();
    // Closing may delete the viewer; a QPointer then turns null instead of dangling.
    QPointer<QWidget> viewer;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top->objectName() == QStringLiteral("HelpViewer") && top->isVisible())
            viewer = top;
    }
    ASSERT_TRUE(viewer);
    // It never counts as a window that keeps the application running.
    EXPECT_FALSE(viewer->testAttribute(Qt::WA_QuitOnClose));
    w.action(QStringLiteral("Exit1"))->trigger();
    EXPECT_FALSE(w.isVisible());
    // Deleted or merely hidden both count as closed, and either may need another turn of the event
    // loop.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !viewer || !viewer->isVisible(); }, 30000));
}

TEST_F(MainWindow, ActivationPutsTheFocusIntoTheEditorOnlyAfterAWindowOfOurs)
{
    TQuillora &w = createWindow();
    w.show();
    // Sets the active window directly, so the test does not depend on a window manager handing out
    // activation.
    QApplication::setActiveWindow(&w);
    EXPECT_EQ(QApplication::focusWidget(), w.Memo1);
    w.FontSize->setFocus();
    w.FontSize->selectAll();
    // Another application takes the keyboard, then gives it back: the focus stays in the box.
    QApplication::setActiveWindow(nullptr);
    QApplication::setActiveWindow(&w);
    // No window of this application was active in between, so the box keeps the focus and the user
    // can go on typing in it.
    EXPECT_EQ(QApplication::focusWidget(), w.FontSize);
    // A window of ours (a dialog) comes and goes: the focus goes into the editor.
    QWidget dialog;
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    // Follows straight after the dialog, with no null in between. That is what tells this case
    // from the one above, although the font size box had the focus both times.
    QApplication::setActiveWindow(&w);
    EXPECT_EQ(QApplication::focusWidget(), w.Memo1);
}
