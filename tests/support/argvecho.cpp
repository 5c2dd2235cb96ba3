/*
 * Hands the report path and a tag to children through this process's own environment, so SetUp
 * must come before the child starts, then polls for the file.
 */
#include "support/argvecho.h"

#include "support/testdata.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

void ChildProcessTest::SetUp()
{
    m_out = m_dir.filePath(QStringLiteral("argv.out"));
    qputenv("QUILLORA_ARGV_ECHO_OUT", QFile::encodeName(m_out));
    qputenv("QUILLORA_ARGV_ECHO_TAG", "inherited");
}

void ChildProcessTest::TearDown()
{
    qunsetenv("QUILLORA_ARGV_ECHO_OUT");
    qunsetenv("QUILLORA_ARGV_ECHO_TAG");
}

QStringList ChildProcessTest::waitForReport()
{
    return waitForArgvReport(m_out);
}

QStringList waitForArgvReport(const QString &outPath)
{
    QDeadlineTimer deadline(60000);
    while (!QFile::exists(outPath) && !deadline.hasExpired())
        QThread::msleep(20);
    // Asks for the file, not the deadline, so a report landing during the last sleep still counts.
    if (!QFile::exists(outPath))
        return {};
    QList<QByteArray> items = readFileBytes(outPath).split('\0');
    // Each item ends in NUL, so "a\0b\0" splits into "a", "b" and an empty piece, dropped here.
    items.removeLast();
    QStringList out;
    for (const QByteArray &item : items)
        out << QString::fromUtf8(item);
    return out;
}
