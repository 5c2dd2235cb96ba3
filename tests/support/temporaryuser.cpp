/*
 * Creates a system user through useradd, then finds its processes through /proc by user id. The
 * constructor does not throw: on failure it leaves a reason and an empty name, and the destructor
 * then does nothing. Otherwise the destructor kills the user's processes before it removes the
 * user.
 */
#include "support/temporaryuser.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <atomic>
#include <csignal>
#include <pwd.h>
#include <unistd.h>

namespace {

QString runTool(const QString &program, const QStringList &arguments, int *exitCode)
{
    QProcess process;
    process.start(program, arguments);
    // A tool that does not start, crashes or runs past 60 seconds yields -1, which no normal exit
    // gives.
    const bool finished = process.waitForFinished(60000);
    *exitCode = finished && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromUtf8(process.readAllStandardError() + process.readAllStandardOutput()).trimmed();
}

// Process ids whose real user is uid, read from /proc; zombies are left to their parents.
QList<pid_t> processesOf(uid_t uid)
{
    QList<pid_t> found;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool number = false;
        const pid_t pid = entry.toInt(&number);
        if (!number)
            continue;
        QFile status(QStringLiteral("/proc/%1/status").arg(entry));
        // The process may have ended since the folder was listed.
        if (!status.open(QIODevice::ReadOnly))
            continue;
        // State comes before Uid in this file, so a zombie is dropped before its user is compared.
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("State:") && line.contains("zombie"))
                break;
            if (line.startsWith("Uid:")) {
                // The first number is the real user id: "Uid:", a tab and "1001", followed by the
                // other ids, gives 1001.
                if (line.mid(4).simplified().split(' ').value(0).toUInt() == uid)
                    found << pid;
                break;
            }
        }
    }
    return found;
}

} // namespace

TemporaryUser::TemporaryUser()
{
    if (::geteuid() != 0) {
        m_why = QStringLiteral("only the superuser can create the unprivileged user this test runs as");
        return;
    }
    const QString useradd = QStandardPaths::findExecutable(QStringLiteral("useradd"));
    if (useradd.isEmpty()) {
        m_why = QStringLiteral("useradd is not installed");
        return;
    }
    static std::atomic<int> serial{0};
    // The process id separates test programs running at once, the serial the objects within one:
    // process 4321 starts with qltest4321x0.
    m_name = QStringLiteral("qltest%1x%2").arg(QCoreApplication::applicationPid()).arg(serial++);
    // No home of its own: the test gives the user a temporary one through HOME.
    int exitCode = -1;
    const QString out = runTool(useradd,
                                {QStringLiteral("--no-create-home"), QStringLiteral("--home-dir"),
                                 QStringLiteral("/nonexistent"), QStringLiteral("--shell"),
                                 QStringLiteral("/usr/sbin/nologin"), QStringLiteral("--user-group"), m_name},
                                &exitCode);
    const passwd *entry = exitCode == 0 ? ::getpwnam(QFile::encodeName(m_name).constData()) : nullptr;
    if (!entry) {
        m_why = QStringLiteral("useradd %1 failed (%2): %3").arg(m_name).arg(exitCode).arg(out);
        // An empty name tells the destructor that there is no user to remove.
        m_name.clear();
        return;
    }
    m_uid = entry->pw_uid;
    m_gid = entry->pw_gid;
    m_ok = true;
}

void TemporaryUser::killProcesses() const
{
    // Until creation succeeds m_uid is 0, and the loop below would kill the superuser's processes.
    if (!m_ok)
        return;
    // Repeated because a process may fork after the listing and a killed one takes time to go;
    // gives up after 50 rounds, about five seconds of pauses.
    for (int round = 0; round < 50; ++round) {
        const QList<pid_t> pids = processesOf(m_uid);
        if (pids.isEmpty())
            return;
        for (pid_t pid : pids)
            ::kill(pid, SIGKILL);
        QThread::msleep(100);
    }
}

TemporaryUser::~TemporaryUser()
{
    if (m_name.isEmpty())
        return;
    killProcesses();
    int exitCode = -1;
    // Forced: a zombie of the user's whose parent has not reaped it yet would keep it otherwise.
    runTool(QStringLiteral("userdel"), {QStringLiteral("--force"), m_name}, &exitCode);
}
