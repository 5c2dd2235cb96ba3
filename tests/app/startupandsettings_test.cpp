/*
 * Checks what the main window takes in when it is created and what it writes back, through three
 * stores: registry values, a .qls settings file named after the document, and the recent files
 * list. Tests that seed the registry do so before createWindow, since loading has already happened
 * when that call returns. The settings file is instead read by an explicit ReadSettingsFile, which
 * finds it through CurFileName. Dialog answers are queued in m_dialogs ahead of the action that
 * asks for them, and errors shown to the user are collected there too.
 */
#include "mainwindowfixture.h"

#include "app/tquillora.h"
#include "platform/desktop/appwindow.h"
#include "platform/storage/registry.h"
#include "platform/text/richedit.h"
#include "settings/settingsfile.h"
#include "support/argvecho.h"
#include "support/testdata.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QTimer>

using Startup = MainWindowFixture;

namespace {
// The key that the seeding tests write under. The wrong-type test spells the same path out by hand
// in its registry text, so the two must change together.
const QString kStd = QStringLiteral("Software\\pimko\\Quillora\\std");
}

TEST_F(Startup, FirstRunTakesTheBuiltInDefaults)
{
    TQuillora &w = createWindow();
    // Colours are kept as decimal strings: 16777215 is FFFFFF, white, and 16711935 is FF00FF, the
    // magenta checked below as (255, 0, 255).
    EXPECT_EQ(w.Startup.IniBackColor, QStringLiteral("16777215"));
    EXPECT_EQ(w.Startup.IniFontColor, QStringLiteral("16711935"));
    EXPECT_EQ(w.Startup.IniFontSize, QStringLiteral("10"));
    EXPECT_EQ(w.Startup.IniFontName, QStringLiteral("ＭＳ ゴシック"));
    EXPECT_EQ(w.Settings.CurBackColor, QStringLiteral("16777215"));
    EXPECT_EQ(w.Memo1->backgroundColor(), QColor(Qt::white));
    EXPECT_EQ(w.FontName->currentText(), QStringLiteral("ＭＳ ゴシック"));
    EXPECT_EQ(w.FontSize->text(), QStringLiteral("10"));
    const TextAttributes typed = w.Memo1->selAttributes();
    EXPECT_EQ(typed.color, QColor(255, 0, 255));
    EXPECT_EQ(typed.name, QStringLiteral("ＭＳ ゴシック"));
    EXPECT_EQ(typed.size, 10);
    EXPECT_FALSE(QFile::exists(registryPath())); // reading creates nothing
}

TEST_F(Startup, StoredValuesAreTakenAsTheyStand)
{
    RegistryStore store(registryPath());
    // The low byte of a stored colour is red, so 255 becomes (255, 0, 0) and not blue.
    store.writeString(kStd, QStringLiteral("BackColor"), QStringLiteral("255"));
    store.writeString(kStd, QStringLiteral("FontSize"), QStringLiteral("abc"));
    store.writeString(kStd, QStringLiteral("Font"), QStringLiteral("IPAPMincho"));
    TQuillora &w = createWindow();
    EXPECT_EQ(w.Startup.IniFontColor, QString()); // missing value: empty, no default
    EXPECT_EQ(w.Memo1->backgroundColor(), QColor(255, 0, 0));
    EXPECT_EQ(w.FontSize->text(), QStringLiteral("abc"));
    EXPECT_EQ(w.FontName->currentText(), QStringLiteral("IPAPMincho"));
    // The empty colour string leads to black text, not to the magenta of a first run.
    EXPECT_EQ(w.Memo1->selAttributes().color, QColor(Qt::black));
}

TEST_F(Startup, AFontSizeTooLargeForAnIntegerIsSavedAsTheLargestSize)
{
    RegistryStore store(registryPath());
    // Far above 2147483647, the largest 32-bit integer, so an ordinary conversion to int fails.
    store.writeString(kStd, QStringLiteral("FontSize"), QStringLiteral("99999999999"));
    TQuillora &w = createWindow();
    w.Memo1->textCursor().insertText(QStringLiteral("text"));
    const QString path = m_dir.filePath(QStringLiteral("big.rtf"));
    m_dialogs.answerSaveFile(FileChoice{path, 1});
    w.SaveAs1Click();
    const QByteArray rtf = readFileBytes(path);
    // RTF gives \fs in half points. This pattern is a prefix, so a further digit after 3276 passes
    // as well; the closing backslash in the next pattern keeps sizes such as \fs10 from matching
    // it.
    EXPECT_TRUE(rtf.contains("\\fs3276")) << rtf.toStdString();
    EXPECT_FALSE(rtf.contains("\\fs1\\")) << rtf.toStdString();
}

TEST_F(Startup, AValueOfAnotherTypeStopsTheLoadWithTheErrorShown)
{
    QDir().mkpath(m_dir.filePath(QStringLiteral("config/pimko")));
    // Written as raw text to give FontSize a numeric type: dword 0000000c is 12, where a string is
    // expected. BackColor is a proper string and is still taken, although the load then stops at
    // FontSize.
    writeFileBytes(registryPath(), "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\pimko\\Quillora\\std]\r\n"
                                   "\"BackColor\"=\"255\"\r\n\"FontSize\"=dword:0000000c\r\n");
    TQuillora &w = createWindow();
    ASSERT_EQ(m_dialogs.errors().size(), 1);
    EXPECT_TRUE(m_dialogs.errors().constFirst().contains(QStringLiteral("FontSize")));
    EXPECT_EQ(w.Startup.IniBackColor, QStringLiteral("255"));
    // The remaining creation steps were skipped: the record was never reset, the editor never coloured.
    EXPECT_EQ(w.Settings.CurBackColor, QStringLiteral("clRed"));
    EXPECT_EQ(w.Settings.SraidData.entry(1), QString());
    w.show();
    EXPECT_TRUE(w.isVisible());
}

TEST_F(Startup, SettingsFileIsAppliedToTheWindow)
{
    TQuillora &w = createWindow();
    QByteArray qls = readFileBytes(testDataPath(QStringLiteral("settings/default.qls")));
    // Splitting at \n leaves the \r at the end of each line, so the replacements below carry their
    // own. A setting is known by its line index, which makes the order of lines part of the
    // format.
    QList<QByteArray> lines = qls.split('\n');
    lines[0] = "500\r"; // width
    lines[2] = "30\r";  // left
    lines[4] = "255\r"; // background red
    lines[5] = "0\r";   // menu bar hidden
    lines[20] = "1\r";  // slide mode
    lines[22] = "0\r";  // toolbar hidden
    lines[23] = "0\r";  // taskbar button hidden at the next apply
    lines[24] = "0\r";  // no word wrap
    writeFileBytes(tempPath(QStringLiteral("doc.qls")), lines.join('\n'));
    // The settings file name comes from this one with the extension replaced: doc.rtf leads to
    // doc.qls.
    w.CurFileName = tempPath(QStringLiteral("doc.rtf"));
    w.ReadSettingsFile();
    EXPECT_EQ(w.SettingsFileName, tempPath(QStringLiteral("doc.qls")));
    EXPECT_EQ(w.SettingsExt, QStringLiteral(".qls"));
    // Left 30 and width 500 come from the lines changed above; top 113 and height 300 are those of
    // default.qls, whose first four lines are width, height, left and top.
    EXPECT_EQ(w.frameGeometry(), QRect(30, 113, 500, 300));
    EXPECT_EQ(w.Memo1->backgroundColor(), QColor(255, 0, 0));
    EXPECT_EQ(w.Settings.CurBackColor, QStringLiteral("255"));
    EXPECT_FALSE(w.menu(QStringLiteral("File1"))->menuAction()->isVisible());
    EXPECT_FALSE(w.action(QStringLiteral("CustMenu"))->isChecked());
    EXPECT_FALSE(w.FileMenuBar->isVisibleTo(&w));
    EXPECT_FALSE(w.Memo1->wordWrap());
    EXPECT_TRUE(w.Settings.Sraid);
    EXPECT_FALSE(w.Settings.TaskBar1);
    EXPECT_TRUE(ApplicationWindow::instance().taskbarButtonShown());
    w.show(); // the taskbar state takes effect when the window is shown
    EXPECT_FALSE(ApplicationWindow::instance().taskbarButtonShown());

    // Written back, the file describes the window as it is now.
    w.WriteSettingsFile();
    // value() yields an empty array for an index past the end, so a file written too short fails
    // the comparison instead of stopping the test run.
    const QList<QByteArray> written = readFileBytes(tempPath(QStringLiteral("doc.qls"))).split('\n');
    EXPECT_EQ(written.value(0), "500\r");
    EXPECT_EQ(written.value(5), "0\r");
    EXPECT_EQ(written.value(22), "0\r");
}

TEST_F(Startup, RecentFilesMenusFollowTheSharedList)
{
    TQuillora &w = createWindow();
    w.File1Click();
    EXPECT_TRUE(w.action(QStringLiteral("OldName11"))->isVisible());
    EXPECT_EQ(w.action(QStringLiteral("OldName11"))->text(), QStringLiteral("なし"));
    EXPECT_FALSE(w.action(QStringLiteral("N2"))->isVisible());
    EXPECT_FALSE(w.action(QStringLiteral("OldName1"))->isVisible());

    w.AddRecentFile(QStringLiteral("/tmp/A&B.rtf"));
    EXPECT_FALSE(w.action(QStringLiteral("N2"))->isVisible()); // menus change at the next refresh
    w.AddRecentFile(QStringLiteral("/tmp/Second.rtf"));
    emit w.menu(QStringLiteral("File1"))->aboutToShow();
    EXPECT_TRUE(w.action(QStringLiteral("N2"))->isVisible());
    EXPECT_EQ(w.action(QStringLiteral("OldName1"))->text(), QStringLiteral("/tmp/Second.rtf"));
    EXPECT_EQ(w.action(QStringLiteral("OldName11"))->text(), QStringLiteral("/tmp/Second.rtf"));
    // The newest entry comes first, so A&B has moved to second place. Qt reads a single & in a
    // menu text as a mnemonic mark, hence the doubling here, while the registry keeps the path
    // with one.
    EXPECT_EQ(w.action(QStringLiteral("OldName2"))->text(), QStringLiteral("/tmp/A&&B.rtf"));
    EXPECT_TRUE(w.action(QStringLiteral("OldName21"))->isVisible());
    EXPECT_FALSE(w.action(QStringLiteral("OldName3"))->isVisible());
    EXPECT_EQ(RegistryStore(registryPath())
                  .readString(QStringLiteral("Software\\pimko\\Quillora\\histry"), QStringLiteral("File_2")),
              QStringLiteral("/tmp/A&B.rtf"));
}

// A recent entry with blanks, a double-byte name and mixed case reaches a real second process intact.
TEST_F(Startup, RecentEntryStartsAnInstanceWithThePathAsStored)
{
    const QString out = tempPath(QStringLiteral("argv.out"));
    // The started process inherits the environment, so the variable has to be set before the menu
    // entry is triggered.
    qputenv("QUILLORA_ARGV_ECHO_OUT", QFile::encodeName(out));
    m_executablePath = QStringLiteral(QUILLORA_ARGV_ECHO);
    TQuillora &w = createWindow();
    // In Shift_JIS the second byte of both 表 and ソ is 5C, the code of the backslash, so byte-wise
    // handling of the path would damage it.
    const QString document = QStringLiteral("/tmp/My Folder/表ソ Letter.RTF");
    w.AddRecentFile(document);
    w.File1Click();
    w.action(QStringLiteral("OldName11"))->trigger();
    const QStringList report = waitForArgvReport(out);
    // Cleared before the ASSERT below, which leaves the test at once on failure and would
    // otherwise pass the variable on to later tests.
    qunsetenv("QUILLORA_ARGV_ECHO_OUT");
    ASSERT_EQ(report.size(), 4);
    EXPECT_EQ(report.at(3), document);
}

TEST_F(Startup, SettingsFileBoundsBeyondTheScreenAreLimitedToItAndSavedSo)
{
    TQuillora &w = createWindow();
    QList<QByteArray> lines = readFileBytes(testDataPath(QStringLiteral("settings/default.qls"))).split('\n');
    for (int i = 0; i < 4; ++i)
        lines[i] = "43543543\r"; // as big as a line holds
    writeFileBytes(tempPath(QStringLiteral("huge.qls")), lines.join('\n'));
    w.CurFileName = tempPath(QStringLiteral("huge.rtf"));
    w.ReadSettingsFile();
    w.show();
    const QRect area = QGuiApplication::primaryScreen()->availableVirtualGeometry();
    EXPECT_TRUE(area.contains(w.frameGeometry())) << w.frameGeometry().width();
    // Lying inside the area and having its size together mean that the window fills it exactly, so
    // the position is settled too.
    EXPECT_EQ(w.frameGeometry().size(), area.size());
    w.WriteSettingsFile();
    const QList<QByteArray> written = readFileBytes(tempPath(QStringLiteral("huge.qls"))).split('\n');
    // trimmed() drops the \r that the split leaves on the number.
    EXPECT_EQ(written.value(0).trimmed().toInt(), area.width());
    EXPECT_EQ(written.value(1).trimmed().toInt(), area.height());
    EXPECT_EQ(written.value(2).trimmed().toInt(), area.x());
    EXPECT_EQ(written.value(3).trimmed().toInt(), area.y());
}
