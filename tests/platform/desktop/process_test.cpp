/*
 * Checks how a Windows command line is split into arguments and how new processes are started,
 * either from such a line or from a program and a list. The splitting tests are plain tables. The
 * process tests start an echo program and read back its report, which has three leading items, the
 * first being its current folder, followed by the arguments it received. startInstance() takes one
 * line and splits it; startProgram() takes arguments that must not be touched.
 */
#include "platform/desktop/process.h"

#include "platform/base/filenames.h"
#include "support/argvecho.h"
#include "support/testdata.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

using process::parseWindowsCommandLine;
using process::startInstance;
using process::startProgram;
using process::stripEnclosingQuotes;

TEST(WindowsCommandLine, SplitsByTheWindowsRules)
{
    // In """a b""" the first quote opens a quoted part; the doubled one gives a literal quote and
    // ends that part, so the blank after a splits. The same happens after b, which leaves "a and
    // b". A line that starts with a blank has an empty program name.
    const struct {
        const char16_t *line;
        QStringList argv;
    } cases[] = {
        {u"", {}},
        {u"prog", {u"prog"_qs}},
        {u"/usr/bin/quillora \"/home/u/my docs/メモ.rtf\"", {u"/usr/bin/quillora"_qs, u"/home/u/my docs/メモ.rtf"_qs}},
        {u"\"C:\\Program Files\\q.exe\" \"c:\\文書\\手紙.rtf\"",
         {u"C:\\Program Files\\q.exe"_qs, u"c:\\文書\\手紙.rtf"_qs}},
        {u"p a\tb   c   ", {u"p"_qs, u"a"_qs, u"b"_qs, u"c"_qs}},
        {u"p \"\" x", {u"p"_qs, u""_qs, u"x"_qs}},
        {u"p a\\\\b", {u"p"_qs, u"a\\\\b"_qs}},                 // backslashes not before a quote stay
        {u"p a\\\"b", {u"p"_qs, u"a\"b"_qs}},                   // \" is a literal quote
        {u"p a\\\\\"b c\"", {u"p"_qs, u"a\\b c"_qs}},           // 2 backslashes: one, and quoting starts
        {u"p a\\\\\\\"b", {u"p"_qs, u"a\\\"b"_qs}},             // 3 backslashes: one and a literal quote
        {u"p \"c:\\temp\\\\\"", {u"p"_qs, u"c:\\temp\\"_qs}},   // a folder path ending in a backslash
        {u"p \"c:\\temp\\\" x", {u"p"_qs, u"c:\\temp\" x"_qs}}, // ... written with one backslash
        {u"p \"a\"\"b\"", {u"p"_qs, u"a\"b"_qs}},               // a doubled quote inside quotes
        {u"p \"a\"\"b c\"", {u"p"_qs, u"a\"b"_qs, u"c"_qs}},    // ... ends the quoted part
        {u"p \"\"\"a b\"\"\"", {u"p"_qs, u"\"a"_qs, u"b\""_qs}},
        {u"p \"unterminated arg", {u"p"_qs, u"unterminated arg"_qs}},
        {u"p x\"y z\"w", {u"p"_qs, u"xy zw"_qs}},
        // The program token: no backslash rules, a quoted one ends at the next quote.
        {u"\"C:\\dir\\\"prog arg", {u"C:\\dir\\"_qs, u"prog"_qs, u"arg"_qs}},
        {u"C:\\dir\\prog\\\" arg", {u"C:\\dir\\prog\\\""_qs, u"arg"_qs}},
        {u" leading", {u""_qs, u"leading"_qs}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(parseWindowsCommandLine(QString::fromUtf16(c.line)), c.argv)
            << QString::fromUtf16(c.line).toStdString();
}

TEST(WindowsCommandLine, StripEnclosingQuotes)
{
    // One pair goes, and only when both ends have a quote. A lone quote is not a pair and stays,
    // as do quotes further inside.
    const struct {
        const char16_t *arg;
        const char16_t *expected;
    } cases[] = {
        {u"\"/home/u/my docs/a.rtf\"", u"/home/u/my docs/a.rtf"},
        {u"/home/u/a.rtf", u"/home/u/a.rtf"},
        {u"\"\"", u""},
        {u"\"", u"\""},
        {u"\"half", u"\"half"},
        {u"\"a\"b\"", u"a\"b"},
        {u"", u""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(stripEnclosingQuotes(QString::fromUtf16(c.arg)), QString::fromUtf16(c.expected));
}

namespace {

// Path of the echo program, supplied by the build as a macro.
const QString kEcho = QStringLiteral(QUILLORA_ARGV_ECHO);

} // namespace

TEST_F(ChildProcessTest, QuotedPathWithBlanksAndJapaneseArrivesIntact)
{
    const QString document = QStringLiteral("/tmp/my documents/日本語 ファイル.rtf");
    startInstance(kEcho + QStringLiteral(" \"") + document + u'"');
    const QStringList report = waitForReport();
    // Three leading items and one argument: the blanks in the path have not split it.
    ASSERT_EQ(report.size(), 4) << report.join(u'|').toStdString();
    EXPECT_EQ(report.at(0), QDir::currentPath());
    EXPECT_EQ(report.at(1), QStringLiteral("inherited"));
    EXPECT_EQ(report.at(3), document);
}

TEST_F(ChildProcessTest, ProgramPathWithBlanksIsFoundUnquoted)
{
    // By the splitting rules the program would end at the first blank, so startInstance() has to
    // find the longer path that really exists.
    const QString folder = m_dir.filePath(QStringLiteral("folder with blanks"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString program = folder + QStringLiteral("/argv echo");
    ASSERT_TRUE(QFile::copy(kEcho, program));
    // The copy can only be started if it is executable like the original.
    ASSERT_TRUE(QFile::setPermissions(program, QFile::permissions(kEcho)));
    startInstance(program + QStringLiteral(" \"c:\\文書\\手紙.rtf\" second"));
    const QStringList report = waitForReport();
    ASSERT_EQ(report.size(), 5) << report.join(u'|').toStdString();
    EXPECT_EQ(report.at(3), QStringLiteral("c:\\文書\\手紙.rtf"));
    EXPECT_EQ(report.at(4), QStringLiteral("second"));
}

TEST_F(ChildProcessTest, NoShellSeesTheCommandLine)
{
    const QString marker = m_dir.filePath(QStringLiteral("shell-ran"));
    // arg() replaces both places of %1, so either form of shell substitution would create the
    // marker.
    const QString dangerous = QStringLiteral("$(touch %1); `touch %1`").arg(marker);
    startInstance(kEcho + QStringLiteral(" \"") + dangerous + QStringLiteral("\" ; touch ") + marker
                  + QStringLiteral(" | cat"));
    const QStringList report = waitForReport();
    // Three leading items and six arguments. The semicolon, the bar and the words after them
    // arrive as plain text.
    ASSERT_EQ(report.size(), 9) << report.join(u'|').toStdString();
    EXPECT_EQ(report.mid(3), (QStringList{dangerous, u";"_qs, u"touch"_qs, marker, u"|"_qs, u"cat"_qs}));
    // The marker would exist if a shell had run the substitution or the touch after the semicolon.
    EXPECT_FALSE(QFile::exists(marker));
}

// Arguments go to the new process as they are, one each: nothing is split, unquoted or run,
// and a name that is not UTF-8 arrives as its bytes.
TEST_F(ChildProcessTest, StartProgramPassesEveryArgumentAsItIs)
{
    // Each entry would change if the list were joined into a line and split again: the first, for
    // one, would fall apart at its quotes and blanks. The last is a name in Shift_JIS bytes.
    const QStringList arguments = {QStringLiteral("x\" -platform \"evil.rtf"),
                                   QStringLiteral("ends\\"),
                                   QStringLiteral("-qwindowtitle"),
                                   QStringLiteral(" tab\tline\nfeed "),
                                   QStringLiteral("$(touch x); `y`"),
                                   filenames::fromBytes("/tmp/\x93\xfa\x96\x7b.rtf")};
    startProgram(kEcho, arguments);
    QDeadlineTimer deadline(60000);
    // Polls for the report file for at most a minute. The raw bytes are read here, because the
    // last argument is not valid UTF-8 and has to be compared byte by byte.
    while (!QFile::exists(m_out) && !deadline.hasExpired())
        QThread::msleep(20);
    QList<QByteArray> items = readFileBytes(m_out).split('\0');
    ASSERT_FALSE(items.isEmpty());
    // Every item ends with a NUL, so the split leaves an empty piece after the last one.
    items.removeLast();
    ASSERT_EQ(items.size(), 3 + arguments.size());
    for (qsizetype i = 0; i < arguments.size(); ++i)
        EXPECT_EQ(items.at(3 + i), filenames::toBytes(arguments.at(i))) << i;
    // Item 8 is the sixth argument, 3 + 5. It is compared with literal bytes, so that errors in
    // fromBytes() and toBytes() cannot cancel each other out.
    EXPECT_EQ(items.at(8), QByteArray("/tmp/\x93\xfa\x96\x7b.rtf"));
}

// A null line, blanks only, a missing program and a missing quoted path with blanks: the test
// passes if each call simply returns, without throwing or ending the process.
TEST(StartInstance, FailureIsIgnored)
{
    startInstance(QString());
    startInstance(QStringLiteral("   "));
    startInstance(QStringLiteral("/no/such/program \"x\""));
    startInstance(QStringLiteral("\"/no/such/dir with blanks/program\""));
    SUCCEED();
}
