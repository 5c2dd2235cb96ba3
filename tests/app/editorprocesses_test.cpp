// The real editor in child processes, driven as a user would drive it: typed into, killed,
// signalled and started again, and two of them on one document.
#include "document/recoverystore.h"
#include "platform/encoding/codec.h"
#include "support/testdata.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QThread>

#include "platform/formats/rtf/reader.h"

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

namespace {

// Upper limit for each single wait, in milliseconds. The waits return as soon as their condition
// holds, so only a failing test uses it up.
constexpr int kDeadlineMs = 60000;

// One editor process with the driver preloaded; the lines it reports are collected.
class Editor {
public:
    // Gives the child a home, configuration and state folder inside the temporary directory, so
    // that it sees neither the user's files nor another test's. Two editors given the same home
    // share their recovery copies, which the tests on restarting rely on.
    Editor(const QTemporaryDir &home, const QStringList &arguments)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_STATE_HOME"), home.filePath(QStringLiteral("state")));
        // The preloaded library is the test's way into the unchanged executable: commands go in on
        // standard input, reports come back on standard error.
        env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(QUILLORA_DRIVER_SHIM));
        // AddressSanitizer refuses to start when another library is loaded ahead of its runtime,
        // as a preloaded one is. The option is appended, so settings already in the environment
        // stay in force.
        env.insert(QStringLiteral("ASAN_OPTIONS"),
                   env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":verify_asan_link_order=0"));
        m_process.setProcessEnvironment(env);
        m_process.setWorkingDirectory(home.path());
        m_process.start(QStringLiteral(QUILLORA_EXECUTABLE), arguments);
    }
    // A failed assertion leaves a test early, with the editor still running. Waiting after the
    // kill makes sure the process is gone before the temporary home, declared earlier and
    // destroyed later, is removed.
    ~Editor()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    QProcess &process() { return m_process; }

    // The first reported line not waited for before that starts with prefix; empty after the
    // deadline.
    QString waitFor(const QString &prefix)
    {
        // Looks through everything collected so far, not only new output, so a line that came in
        // during an earlier wait for another prefix is still found.
        const QDeadlineTimer deadline(kDeadlineMs);
        while (true) {
            collect();
            for (qsizetype i = 0; i < m_lines.size(); ++i) {
                // Each line answers one wait only. Two dialogs are thus found by two calls with
                // the same prefix, and the second call cannot return the first dialog again.
                if (!m_used.contains(i) && m_lines[i].startsWith(prefix)) {
                    m_used.insert(i);
                    return m_lines[i];
                }
            }
            // Checked after the search, so the last lines of an editor that has just ended are
            // still found, and a wait on an ended editor returns without using up the deadline.
            if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning)
                return {};
            m_process.waitForReadyRead(200);
        }
    }
    // Returns once the driver has echoed the command as done. Commands end at a line feed, so a
    // line break inside one has to be written as backslash and n. The fatal assertion ends only
    // this function; the test calling it goes on.
    void send(const QString &command)
    {
        m_process.write((command + u'\n').toUtf8());
        m_process.waitForBytesWritten();
        ASSERT_FALSE(waitFor(QStringLiteral("driver: done\t") + command).isEmpty()) << log();
    }
    // The document's text, as the driver reports it.
    QString text()
    {
        send(QStringLiteral("dump"));
        collect();
        // Searched from the end because every dump adds a text line and only the latest one
        // describes the document now. The 13 cut off is the length of "driver: text" with its tab.
        for (qsizetype i = m_lines.size() - 1; i >= 0; --i) {
            if (m_lines[i].startsWith(QLatin1String("driver: text\t")))
                return m_lines[i].mid(13).replace(QLatin1String("\\n"), QLatin1String("\n"));
        }
        return {};
    }
    std::string log()
    {
        collect();
        return m_lines.join(u'\n').toStdString();
    }

private:
    // Takes complete lines only. An unfinished one stays in m_buffer until the rest arrives, which
    // also keeps a UTF-8 character split between two reads from being decoded in halves.
    void collect()
    {
        m_buffer += m_process.readAllStandardError();
        qsizetype end;
        while ((end = m_buffer.indexOf('\n')) >= 0) {
            m_lines << QString::fromUtf8(m_buffer.left(end));
            m_buffer.remove(0, end + 1);
        }
    }

    QProcess m_process;
    QByteArray m_buffer;
    QStringList m_lines;
    // Indexes into m_lines; they stay valid because lines are only ever appended.
    QSet<qsizetype> m_used;
};

// The state is looked at first because waitForFinished returns false for a process that has
// already finished.
bool ended(QProcess &process)
{
    return process.state() == QProcess::NotRunning || process.waitForFinished(kDeadlineMs);
}

// Lies under the XDG_STATE_HOME that Editor sets, so the two have to be changed together.
QString recoveryFolder(const QTemporaryDir &home)
{
    return home.filePath(QStringLiteral("state/quillora/recovery"));
}

// The text of the one recovery copy in the folder; empty when there is none.
QString copiedText(const QTemporaryDir &home)
{
    const QDir folder(recoveryFolder(home));
    const QStringList copies = folder.entryList({QStringLiteral("*.recovery")}, QDir::Files);
    // Several copies give an empty text as well, so an unexpected second one makes the comparison
    // fail instead of one being picked at random.
    if (copies.size() != 1)
        return {};
    // A file that cannot be decoded counts as no copy; waitForCopy then simply looks again.
    const std::optional<recovery::DecodedCopy> copy = recovery::decodeCopy(readFileBytes(folder.filePath(copies[0])));
    if (!copy)
        return {};
    QTextDocument doc;
    rtf::read(copy->rtf, doc);
    return doc.toPlainText();
}

// Polls until the copy holds exactly this text, so a copy taken before the last change does not
// end the wait. The text must not be empty, since a missing copy reads as empty too and would
// match at once.
bool waitForCopy(const QTemporaryDir &home, const QString &text)
{
    const QDeadlineTimer deadline(kDeadlineMs);
    while (!deadline.hasExpired()) {
        if (copiedText(home) == text)
            return true;
        QThread::msleep(100);
    }
    return false;
}

struct DocumentCase {
    const char *name;
    const char *file;
    QByteArray bytes;
    QString before; // its text
};

// One document for each format the editor opens here. The escaped bytes 93 fa 96 7b are 日本 in
// Shift JIS, and both file names are outside ASCII so that the paths are tested along with the
// text.
const DocumentCase kDocuments[] = {
    {"rtf", "手紙.rtf",
     "{\\rtf1\\ansi\\ansicpg932{\\fonttbl{\\f0\\fcharset128 MS Mincho;}}\\f0 "
     "\\'93\\'fa\\'96\\'7b\\par}",
     QStringLiteral("日本\n")},
    {"text", "メモ.txt", codec::encodeForWrite(QStringLiteral("一行目\r\n")), QStringLiteral("一行目\n")},
};

// The instantiation puts its prefix before the name, giving Documents/EditorProcesses. The plain
// tests named EditorProcesses are therefore a suite of their own and take no parameter.
class EditorProcesses : public ::testing::TestWithParam<DocumentCase> {};

// Killed while the user types (after the pause that takes the copy), the next start offers the
// copy and restores exactly what was typed, as a modified document under its own name.
TEST_P(EditorProcesses, KilledEditorsTextIsOfferedAndRestored)
{
    const DocumentCase &c = GetParam();
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString path = home.filePath(QString::fromUtf8(c.file));
    writeFileBytes(path, c.bytes);
    const QString typed = QStringLiteral("春はあけぼの。\nやうやう白くなりゆく山ぎは");
    {
        Editor first(home, {path});
        ASSERT_FALSE(first.waitFor(QStringLiteral("driver: ready")).isEmpty()) << first.log();
        first.send(QStringLiteral("type ") + QString(typed).replace(u'\n', QLatin1String("\\n")));
        // The driver's report, not the typed string, is the measure, as the document also holds
        // what was in the file. The copy and the restored text must both equal it.
        const QString expected = first.text();
        ASSERT_TRUE(expected.contains(typed)) << expected.toStdString();
        // SIGKILL cannot be caught, so nothing is written at the end; the copy has to be complete
        // before the signal is sent.
        ASSERT_TRUE(waitForCopy(home, expected)) << copiedText(home).toStdString();
        ::kill(pid_t(first.process().processId()), SIGKILL);
        // While the first editor lives its copy is still its own, so the second may start only
        // after this.
        ASSERT_TRUE(ended(first.process()));

        // Started without a document: the path in the offer and the name in the title can come
        // only from the copy.
        Editor second(home, {});
        const QString offer = second.waitFor(QStringLiteral("driver: shown\t"));
        ASSERT_FALSE(offer.isEmpty()) << second.log();
        EXPECT_TRUE(offer.contains(path)) << offer.toStdString();
        EXPECT_TRUE(offer.endsWith(QStringLiteral("\t復元|破棄|後で"))) << offer.toStdString();
        // The dialog is up while the editor is starting, so it is answered first and the ready
        // line awaited afterwards.
        second.send(QStringLiteral("press 復元"));
        ASSERT_FALSE(second.waitFor(QStringLiteral("driver: ready")).isEmpty()) << second.log();
        EXPECT_EQ(second.text().toStdString(), expected.toStdString());
        EXPECT_FALSE(second.waitFor(QStringLiteral("driver: modified\t1")).isEmpty()) << second.log();
        EXPECT_TRUE(second.waitFor(QStringLiteral("driver: title\t")).contains(QString::fromUtf8(c.file)));
    }
}

// 後で keeps the copy for the next start; a third start still finds it.
TEST(EditorProcesses, ACopyLeftForLaterIsOfferedAgain)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    {
        Editor first(home, {});
        ASSERT_FALSE(first.waitFor(QStringLiteral("driver: ready")).isEmpty()) << first.log();
        first.send(QStringLiteral("type 下書き"));
        ASSERT_TRUE(waitForCopy(home, QStringLiteral("下書き")));
        ::kill(pid_t(first.process().processId()), SIGKILL);
        ASSERT_TRUE(ended(first.process()));
    }
    // Each round's editor is killed at the end of its scope, after the copy has been put off. The
    // second round proves that the first one did not use it up.
    for (int start = 0; start < 2; ++start) {
        Editor next(home, {});
        ASSERT_FALSE(next.waitFor(QStringLiteral("driver: shown\t")).isEmpty()) << next.log();
        next.send(QStringLiteral("press 後で"));
        ASSERT_FALSE(next.waitFor(QStringLiteral("driver: ready")).isEmpty()) << next.log();
        EXPECT_EQ(copiedText(home).toStdString(), "下書き");
    }
}

// The name field becomes the end of the test's name, so it may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Documents, EditorProcesses, ::testing::ValuesIn(kDocuments),
                         [](const auto &info) { return std::string(info.param.name); });

// SIGTERM and SIGHUP end the editor at once, with the unsaved text in a recovery copy.
TEST(EditorProcesses, EndSignalsWriteTheCopyFirst)
{
    for (const int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        const QString path = home.filePath(QStringLiteral("doc.rtf"));
        writeFileBytes(path, "{\\rtf1\\ansi abc\\par}");
        Editor editor(home, {path});
        ASSERT_FALSE(editor.waitFor(QStringLiteral("driver: ready")).isEmpty()) << editor.log();
        editor.send(QStringLiteral("type 終了前"));
        const QString expected = editor.text();
        // Sent before the pause after typing would have taken a copy.
        ::kill(pid_t(editor.process().processId()), signal);
        ASSERT_TRUE(ended(editor.process()));
        // QProcess reports a process that died from a signal as crashed. NormalExit therefore
        // means the editor caught the signal and left by itself.
        EXPECT_EQ(editor.process().exitStatus(), QProcess::NormalExit) << editor.log();
        EXPECT_EQ(copiedText(home).toStdString(), expected.toStdString());
    }
}

// Another program rewrites the document: the editor says so, and Save asks before overwriting.
TEST(EditorProcesses, ChangedFileIsNoticedAndSaveAsks)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString path = home.filePath(QStringLiteral("共有.rtf"));
    writeFileBytes(path, "{\\rtf1\\ansi mine\\par}");
    Editor editor(home, {path});
    ASSERT_FALSE(editor.waitFor(QStringLiteral("driver: ready")).isEmpty()) << editor.log();
    editor.send(QStringLiteral("type 追加"));
    const QByteArray theirs = "{\\rtf1\\ansi theirs\\par}";
    writeFileBytes(path, theirs);
    const QString notice = editor.waitFor(QStringLiteral("driver: shown\t"));
    EXPECT_TRUE(notice.endsWith(QStringLiteral("\t再読み込み|無視"))) << editor.log();
    editor.send(QStringLiteral("press 無視"));

    // The driver reports done while the dialog opened by Save is still up; otherwise send could
    // not return before the press that closes it.
    editor.send(QStringLiteral("trigger Save1"));
    const QString ask = editor.waitFor(QStringLiteral("driver: shown\t"));
    EXPECT_TRUE(ask.endsWith(QStringLiteral("\t上書き保存|キャンセル"))) << editor.log();
    editor.send(QStringLiteral("press キャンセル"));
    EXPECT_EQ(readFileBytes(path), theirs);

    editor.send(QStringLiteral("trigger Save1"));
    ASSERT_FALSE(editor.waitFor(QStringLiteral("driver: shown\t")).isEmpty()) << editor.log();
    editor.send(QStringLiteral("press 上書き保存"));
    // The press may be reported before the file has been written, so the file is polled until it
    // no longer holds the other program's bytes.
    const QDeadlineTimer deadline(kDeadlineMs);
    while (readFileBytes(path) == theirs && !deadline.hasExpired())
        QThread::msleep(50);
    QTextDocument saved;
    // Compared as text through the RTF reader, because the bytes the editor writes need not look
    // like those the test wrote.
    ASSERT_TRUE(rtf::read(readFileBytes(path), saved));
    EXPECT_EQ(saved.toPlainText().toStdString(), editor.text().toStdString());
}

// A second editor started on a document another one has open is told, and can bring the first
// one's window forward instead of opening a second window on it.
TEST(EditorProcesses, SecondEditorOnADocumentIsToldAndBringsTheFirstForward)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString path = home.filePath(QStringLiteral("同じ.rtf"));
    writeFileBytes(path, "{\\rtf1\\ansi same\\par}");
    Editor first(home, {path});
    ASSERT_FALSE(first.waitFor(QStringLiteral("driver: ready")).isEmpty()) << first.log();
    first.send(QStringLiteral("minimize"));
    // Minimized first, so that coming forward shows up as a change of state the driver can report.
    ASSERT_FALSE(first.waitFor(QStringLiteral("driver: state\t1")).isEmpty()) << first.log();

    Editor second(home, {path});
    const QString told = second.waitFor(QStringLiteral("driver: shown\t"));
    EXPECT_TRUE(told.contains(QStringLiteral("同じ.rtf  は別の Quillora のウィンドウで開かれています")))
        << second.log();
    EXPECT_TRUE(told.endsWith(QStringLiteral("\t前面に表示|ここでも開く"))) << second.log();
    second.send(QStringLiteral("press 前面に表示"));
    ASSERT_TRUE(ended(second.process()));
    EXPECT_EQ(second.process().exitCode(), 0);
    // The second editor has ended, so this returns empty at once instead of waiting for the
    // deadline.
    EXPECT_TRUE(second.waitFor(QStringLiteral("driver: ready")).isEmpty()) << "the second window was shown";
    EXPECT_FALSE(first.waitFor(QStringLiteral("driver: state\t0")).isEmpty()) << first.log();
}

} // namespace
