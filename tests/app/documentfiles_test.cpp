#include "mainwindowfixture.h"

#include "app/tquillora.h"
#include "platform/desktop/appwindow.h"
#include "platform/formats/documentio.h"
#include "platform/storage/registry.h"
#include "platform/text/richedit.h"
#include "settings/settingsfile.h"
#include "support/argvecho.h"
#include "support/injectedfaults.h"
#include "support/inputmethod.h"
#include "support/readonlyfolder.h"
#include "support/testdata.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileDevice>
#include <QMimeData>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QUrl>

#include <cerrno>
#include <optional>

using Documents = MainWindowFixture;
using Kind = ScriptedDialogService::Request::Kind;

namespace {
QString histry(const QString &registry, int entry)
{
    return RegistryStore(registry).readString(QStringLiteral("Software\\pimko\\Quillora\\histry"),
                                              QStringLiteral("File_%1").arg(entry));
}

void type(TQuillora &w, const QString &text)
{
    w.Memo1->textCursor().insertText(text);
}
} // namespace

TEST_F(Documents, SaveOfAnUntitledDocumentWithSaveAsCancelled)
{
    TQuillora &w = createWindow();
    type(w, QStringLiteral("下書き"));
    m_dialogs.answerSaveFile(std::nullopt);
    w.action(QStringLiteral("Save1"))->trigger();
    EXPECT_EQ(m_dialogs.requestsOf(Kind::SaveFile).size(), 1u);
    EXPECT_EQ(m_dialogs.requestsOf(Kind::SaveFile).front().file.fileName, QStringLiteral("無題.rtf"));
    EXPECT_EQ(w.CurFileName, QStringLiteral("無題"));
    EXPECT_TRUE(w.Memo1->modified());
    EXPECT_EQ(w.DefFileName, QStringLiteral("無題.rtf")); // the name the dialog's box started with
    EXPECT_TRUE(QFile::exists(tempPath(QStringLiteral("無題.qls"))));
    EXPECT_FALSE(QFile::exists(tempPath(QStringLiteral("無題.rtf"))));
    EXPECT_TRUE(w.Timer1->isActive());
    EXPECT_TRUE(m_dialogs.errors().isEmpty());
}

TEST_F(Documents, SaveAsTypeAndEndingDecideTheFormat)
{
    struct Case {
        const char16_t *typed;
        int type;
        const char16_t *file;
        bool plain;
    };
    const Case cases[] = {
        {u"a.txt", 1, u"a.txt", true}, {u"b.rtf", 2, u"b.rtf", true},  {u"c", 1, u"c.rtf", false},
        {u"d", 2, u"d.txt", true},     {u"E.RTF", 1, u"E.RTF", false}, {u"f.doc", 1, u"f.doc", true},
    };
    for (const Case &c : cases) {
        TQuillora &w = createWindow();
        type(w, QStringLiteral("本文 text"));
        m_dialogs.answerSaveFile(FileChoice{tempPath(QString::fromUtf16(c.typed)), c.type});
        w.SaveAs1Click();
        const QString file = tempPath(QString::fromUtf16(c.file));
        ASSERT_TRUE(QFile::exists(file)) << file.toStdString();
        const QByteArray bytes = readFileBytes(file);
        EXPECT_EQ(bytes.startsWith("{\\rtf"), !c.plain) << file.toStdString();
        EXPECT_EQ(w.Memo1->plainTextMode(), c.plain);
        EXPECT_EQ(w.CurFileName, file);
        EXPECT_EQ(w.DefFileName, file);
        EXPECT_FALSE(w.Memo1->modified());
        EXPECT_EQ(w.windowTitle(), QString::fromUtf16(c.file) + QStringLiteral("  -  ぱるもん Quillora"));
        EXPECT_TRUE(QFile::exists(settingsFileNameFor(file))) << file.toStdString();
        EXPECT_EQ(histry(registryPath(), 1), file);
    }
    const auto requests = m_dialogs.requestsOf(Kind::SaveFile);
    EXPECT_EQ(requests.front().file.filter, QStringLiteral("ﾘｯﾁﾃｷｽﾄ形式(*.rtf)|*.rtf|ﾃｷｽﾄﾌｧｲﾙ(*.txt)|*.txt"));
    EXPECT_TRUE(requests.front().file.promptOverwrite);
}

TEST_F(Documents, PlainTextDocumentIsShownAsTextAndSavedBackAsRtf)
{
    const QString path = tempPath(QStringLiteral("Memo.TXT"));
    writeFileBytes(path, QByteArray("\x95\x5C\x83\x5C line\r\nsecond"));
    TQuillora &w = createWindow({path});
    EXPECT_EQ(w.Memo1->toPlainText(), QStringLiteral("表ソ line\nsecond"));
    EXPECT_EQ(w.CurFileName, path); // the letter case is kept
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Memo.TXT  -  ぱるもん Quillora"));
    EXPECT_EQ(ApplicationWindow::instance().title(), QStringLiteral("Memo.TXT"));
    EXPECT_EQ(histry(registryPath(), 1), path);
    EXPECT_FALSE(w.Memo1->modified());
    w.Save1Click();
    EXPECT_TRUE(readFileBytes(path).startsWith("{\\rtf1"));
}

TEST_F(Documents, TextSavedAsTextKeepsTheEncodingItWasReadIn)
{
    // UTF-16 with its byte-order mark, edited and saved as text again: still UTF-16, and the
    // Shift_JIS-only reading of it (mojibake) never happens.
    const QString path = tempPath(QStringLiteral("utf16.txt"));
    writeFileBytes(path, QByteArray("\xFF\xFE\x68\x88\x3A\x79\r\0\n\0", 10));
    TQuillora &w = createWindow({path});
    EXPECT_EQ(w.Memo1->toPlainText(), QStringLiteral("表示\n"));
    w.Memo1->moveCursor(QTextCursor::End);
    type(w, QStringLiteral("x"));
    m_dialogs.answerSaveFile(FileChoice{path, 2});
    w.SaveAs1Click();
    EXPECT_EQ(readFileBytes(path), QByteArray("\xFF\xFE\x68\x88\x3A\x79\r\0\n\0x\0", 12));
    // UTF-16 holds every character: the next save is UTF-16 too.
    type(w, QStringLiteral("😀"));
    w.Save1Click();
    EXPECT_EQ(readFileBytes(path), QByteArray("\xFF\xFE\x68\x88\x3A\x79\r\0\n\0x\0\x3D\xD8\x00\xDE", 16));
    EXPECT_TRUE(m_dialogs.errors().isEmpty());
}

TEST_F(Documents, MissingDocumentIsReportedAndTheWindowStaysUntitled)
{
    TQuillora &w = createWindow({tempPath(QStringLiteral("gone.rtf"))});
    ASSERT_EQ(m_dialogs.errors().size(), 1);
    EXPECT_TRUE(m_dialogs.errors().constFirst().contains(QStringLiteral("gone.rtf")));
    EXPECT_EQ(w.CurFileName, QStringLiteral("無題"));
    EXPECT_TRUE(histry(registryPath(), 1).isEmpty());
    EXPECT_TRUE(w.Timer1->isActive());
}

TEST_F(Documents, LoadReadsTheSettingsFileAndResetsTheIdleCount)
{
    const QString path = tempPath(QStringLiteral("letter.rtf"));
    writeFileBytes(path, "{\\rtf1\\ansi hello}");
    QByteArray qls = readFileBytes(testDataPath(QStringLiteral("settings/default.qls")));
    qls.replace("\r\n1\r\n1\r\n1\r\n0\r\n10\r\n101", "\r\n1\r\n1\r\n5\r\n0\r\n10\r\n101"); // SaverTime 5
    writeFileBytes(tempPath(QStringLiteral("letter.qls")), qls);
    TQuillora &w = createWindow({path});
    EXPECT_EQ(w.Settings.SaverTime, QStringLiteral("5"));
    EXPECT_EQ(w.Memo1->toPlainText(), QStringLiteral("hello"));
    EXPECT_EQ(w.Saver.IdleCount, 0);
}

TEST_F(Documents, FullDiskIsNamedAndKeepsTheOldFileTheFlagAndTheTitle)
{
    const QString path = tempPath(QStringLiteral("doc.rtf"));
    writeFileBytes(path, "{\\rtf1\\ansi old}");
    TQuillora &w = createWindow({path});
    type(w, QStringLiteral("new "));
    {
        // The disk fills after the first kilobyte of the save.
        InjectedFaults fullDisk({0, 1024});
        type(w, QString(4096, QLatin1Char('x')));
        w.action(QStringLiteral("Save1"))->trigger();
    }
    ASSERT_EQ(m_dialogs.errors().size(), 1);
    EXPECT_TRUE(m_dialogs.errors().constFirst().contains(path));
    EXPECT_TRUE(m_dialogs.errors().constFirst().contains(QStringLiteral("ディスクの空き容量が足りません")))
        << m_dialogs.errors().constFirst().toStdString();
    EXPECT_TRUE(w.Memo1->modified());
    EXPECT_EQ(readFileBytes(path), QByteArray("{\\rtf1\\ansi old}"));
    EXPECT_FALSE(QFile::exists(tempPath(QStringLiteral("doc.qls"))));
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("~quillora-")),
              QStringList());
    EXPECT_TRUE(w.Timer1->isActive());
}

TEST_F(Documents, DocumentInAReadOnlyFolderIsSaved)
{
    const QString folder = tempPath(QStringLiteral("locked"));
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/doc.rtf");
    const QString settings = folder + QStringLiteral("/doc.qls");
    writeFileBytes(path, "{\\rtf1\\ansi old}");
    TQuillora &w = createWindow({path});
    writeFileBytes(settings, "old settings");
    type(w, QStringLiteral("新しい"));
    {
        ReadOnlyFolder readOnly(folder);
        // Where even the superuser cannot be kept out, the folder's refusal is injected.
        std::optional<InjectedFaults> refusal;
        if (!readOnly.effective())
            refusal.emplace(atomicfile_faults::Faults{EACCES, -1});
        w.action(QStringLiteral("Save1"))->trigger();
    }
    EXPECT_TRUE(m_dialogs.errors().isEmpty()) << m_dialogs.errors().join(u'\n').toStdString();
    EXPECT_FALSE(w.Memo1->modified());
    QTextDocument saved;
    documentio::load(path, saved);
    EXPECT_TRUE(saved.toPlainText().contains(QStringLiteral("新しい"))) << saved.toPlainText().toStdString();
    EXPECT_NE(readFileBytes(settings), QByteArray("old settings"));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), (QStringList{"doc.qls", "doc.rtf"}));
}

TEST_F(Documents, ClosePromptYesThenCancelledSaveAsStillCloses)
{
    TQuillora &w = createWindow();
    w.show();
    type(w, QStringLiteral("x"));
    m_dialogs.answerMessage(MessageAnswer::Yes);
    m_dialogs.answerSaveFile(std::nullopt);
    EXPECT_TRUE(w.close());
    const auto prompts = m_dialogs.requestsOf(Kind::Message);
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts.front().text, QStringLiteral("無題  は更新されています。保存しますか？"));
    EXPECT_EQ(prompts.front().caption, QStringLiteral("ぱるもんQuillorra"));
    EXPECT_EQ(prompts.front().buttons, MessageButtons::YesNoCancel);
    EXPECT_EQ(prompts.front().icon, MessageIcon::Question);
}

TEST_F(Documents, ClosingANamedDocumentWritesItsSettingsEvenWhenCancelled)
{
    const QString path = tempPath(QStringLiteral("named.rtf"));
    writeFileBytes(path, "{\\rtf1\\ansi named}");
    TQuillora &w = createWindow({path});
    w.show();
    type(w, QStringLiteral("edit"));
    m_dialogs.answerMessage(MessageAnswer::Cancel);
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(QFile::exists(tempPath(QStringLiteral("named.qls"))));
    EXPECT_TRUE(m_dialogs.errors().isEmpty());
}

TEST_F(Documents, ClosingWithACompositionOpenCommitsItBeforeTheSaveQuestion)
{
    TQuillora &w = createWindow();
    w.show();
    w.Memo1->setFocus();
    inputmethod::compose(w.Memo1, QStringLiteral("にほんご"));
    ASSERT_TRUE(w.Memo1->composing());
    m_dialogs.answerMessage(MessageAnswer::Cancel);
    EXPECT_FALSE(w.close());
    ASSERT_EQ(m_dialogs.requestsOf(Kind::Message).size(), 1u) << "the composed text is a change";
    EXPECT_EQ(w.Memo1->toPlainText(), QStringLiteral("にほんご"));
    EXPECT_FALSE(w.Memo1->composing());
}

TEST_F(Documents, AnswerNoResetsTheSelectionsStyleAndColour)
{
    TQuillora &w = createWindow();
    type(w, QStringLiteral("x"));
    TextAttributes a = w.Memo1->selAttributes();
    a.style = TextAttributes::Bold | TextAttributes::Italic | TextAttributes::Underline | TextAttributes::StrikeOut;
    a.color = Qt::green;
    w.Memo1->setSelAttributes(a);
    m_dialogs.answerMessage(MessageAnswer::No);
    w.AskSaveChanges();
    const TextAttributes after = w.Memo1->selAttributes();
    EXPECT_EQ(after.style, int(TextAttributes::StrikeOut));
    EXPECT_EQ(after.color, QColor(255, 0, 255)); // IniFontColor
}

class OpenCommand : public MainWindowFixture {
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        m_out = tempPath(QStringLiteral("argv.out"));
        qputenv("QUILLORA_ARGV_ECHO_OUT", QFile::encodeName(m_out));
        m_executablePath = QStringLiteral(QUILLORA_ARGV_ECHO);
    }
    void TearDown() override
    {
        qunsetenv("QUILLORA_ARGV_ECHO_OUT");
        MainWindowFixture::TearDown();
    }
    QString m_out;
};

TEST_F(OpenCommand, CancelAtThePromptStartsNothingButListsTheFile)
{
    TQuillora &w = createWindow();
    type(w, QStringLiteral("changed"));
    const QString chosen = tempPath(QStringLiteral("My Letters/Other.rtf"));
    m_dialogs.answerOpenFile(FileChoice{chosen, 1});
    m_dialogs.answerMessage(MessageAnswer::Cancel);
    w.action(QStringLiteral("Open1"))->trigger();
    EXPECT_EQ(w.DefFileName, chosen);
    EXPECT_EQ(histry(registryPath(), 1), chosen);
    EXPECT_TRUE(m_dialogs.errors().isEmpty());
    EXPECT_TRUE(w.Timer1->isActive());
    EXPECT_TRUE(m_started.isEmpty()) << m_started.join(u'\n').toStdString();
    const auto open = m_dialogs.requestsOf(Kind::OpenFile);
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open.front().file.defaultExt, QStringLiteral("rtf"));
}

TEST_F(OpenCommand, OpenStartsAnInstanceWithTheQuotedPathAndOffersItInSaveAs)
{
    TQuillora &w = createWindow();
    const QString chosen = tempPath(QStringLiteral("My Letters/日本語 Other.rtf"));
    m_dialogs.answerOpenFile(FileChoice{chosen, 1});
    w.Open1Click();
    EXPECT_TRUE(m_dialogs.requestsOf(Kind::Message).empty()); // unchanged document: no prompt
    EXPECT_EQ(w.DefFileName, u'"' + chosen + u'"');
    EXPECT_EQ(m_started.size(), 1); // the start Cancel must not reach
    const QStringList report = waitForArgvReport(m_out);
    ASSERT_EQ(report.size(), 4);
    EXPECT_EQ(report.at(3), chosen);
    m_dialogs.answerSaveFile(std::nullopt);
    w.SaveAs1Click();
    EXPECT_EQ(m_dialogs.requestsOf(Kind::SaveFile).front().file.fileName, u'"' + chosen + u'"');
}

TEST_F(OpenCommand, AFileDroppedFromAFileManagerOpensInANewInstance)
{
    TQuillora &w = createWindow();
    w.show();
    const QString dropped = tempPath(QStringLiteral("Drop Box/落とした.rtf"));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(dropped)});
    data.setText(QUrl::fromLocalFile(dropped).toString()); // file managers offer the URL as text too
    QWidget *target = w.Memo1->viewport();
    const QPointF middle = QRectF(target->rect()).center();
    QDragEnterEvent enter(middle.toPoint(), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(middle, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    EXPECT_EQ(w.Memo1->toPlainText(), QString()) << "no file:// text typed";
    EXPECT_FALSE(w.Memo1->modified());
    ASSERT_EQ(m_started.size(), 1);
    EXPECT_EQ(histry(registryPath(), 1), dropped);
    const QStringList report = waitForArgvReport(m_out);
    ASSERT_EQ(report.size(), 4);
    EXPECT_EQ(report.at(3), dropped);
}

TEST_F(OpenCommand, NewStartsAnEmptyInstanceAndAsksNothing)
{
    TQuillora &w = createWindow();
    type(w, QStringLiteral("keep me"));
    w.action(QStringLiteral("New1"))->trigger();
    const QStringList report = waitForArgvReport(m_out);
    ASSERT_EQ(report.size(), 3);
    EXPECT_TRUE(m_dialogs.requests().empty());
    EXPECT_TRUE(w.Memo1->modified());
}

// Plain text takes the startup text colour; Rich Text Format runs without a colour of their own
// are drawn in the window text colour, as the document's author saw them.
TEST_F(Documents, StartupColourAppliesToPlainTextButNotToRichTextRuns)
{
    const QString text = tempPath(QStringLiteral("plain.txt"));
    writeFileBytes(text, "plain");
    TQuillora &plain = createWindow({text});
    EXPECT_EQ(plain.Memo1->selAttributes().color, QColor(255, 0, 255));

    const QString rtf = tempPath(QStringLiteral("rich.rtf"));
    writeFileBytes(rtf, "{\\rtf1\\ansi{\\colortbl ;\\red255\\green0\\blue0;}auto \\cf1 red}");
    TQuillora &rich = createWindow({rtf});
    EXPECT_EQ(rich.Memo1->selAttributes().color, QColor(Qt::black));
    QTextCursor cursor = rich.Memo1->textCursor();
    cursor.movePosition(QTextCursor::End);
    rich.Memo1->setTextCursor(cursor);
    EXPECT_EQ(rich.Memo1->selAttributes().color, QColor(255, 0, 0));
}
