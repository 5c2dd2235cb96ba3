#include "platform/desktop/process.h"

#include "platform/base/filenames.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <cerrno>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace process {
namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

// The arguments after the program token.
QStringList parseArguments(QStringView text)
{
    QStringList args;
    QString current;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && isBlank(text.at(i)))
        ++i;
    if (i == n)
        return args;
    bool inArgument = true;
    int quotes = 0;      // quote state: 0 outside quotes, 1 inside (2 is folded back to 0)
    int backslashes = 0; // backslashes just before the current character
    while (i < n) {
        const QChar c = text.at(i);
        if (isBlank(c) && quotes == 0) {
            args.append(current);
            current.clear();
            backslashes = 0;
            while (i < n && isBlank(text.at(i)))
                ++i;
            inArgument = i < n;
        } else if (c == u'\\') {
            current += c;
            ++backslashes;
            ++i;
        } else if (c == u'"') {
            if (backslashes % 2 == 0) {
                current.chop(backslashes / 2);
                ++quotes;
            } else {
                current.chop(backslashes / 2 + 1);
                current += u'"';
            }
            ++i;
            backslashes = 0;
            // A run of quotes: every third one (counting the one that opened quoting) is literal.
            while (i < n && text.at(i) == u'"') {
                if (++quotes == 3) {
                    current += u'"';
                    quotes = 0;
                }
                ++i;
            }
            if (quotes == 2)
                quotes = 0;
        } else {
            current += c;
            backslashes = 0;
            ++i;
        }
    }
    if (inArgument)
        args.append(current);
    return args;
}

bool isExecutableFile(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

// A program named without a folder is looked up the way a shell would, but without one.
QString resolveProgram(const QString &program)
{
    if (program.contains(u'/'))
        return program;
    const QString found = QStandardPaths::findExecutable(program);
    return found.isEmpty() ? program : found;
}

} // namespace

QStringList parseWindowsCommandLine(const QString &commandLine)
{
    if (commandLine.isEmpty())
        return {};
    QString program;
    qsizetype i = 0;
    const qsizetype n = commandLine.size();
    if (commandLine.at(0) == u'"') {
        for (i = 1; i < n && commandLine.at(i) != u'"'; ++i)
            program += commandLine.at(i);
        if (i < n)
            ++i;
    } else {
        for (; i < n && !isBlank(commandLine.at(i)); ++i)
            program += commandLine.at(i);
    }
    return QStringList{program} + parseArguments(QStringView(commandLine).mid(i));
}

void startInstance(const QString &commandLine)
{
    qsizetype start = 0;
    while (start < commandLine.size() && isBlank(commandLine.at(start)))
        ++start;
    const QString line = commandLine.mid(start);
    if (line.isEmpty())
        return;

    QString program;
    QStringList arguments;
    bool found = false;
    if (line.at(0) != u'"') {
        // Windows tries an unquoted program path at each blank in turn, so an executable in a
        // folder with blanks is still found when its path comes unquoted.
        for (qsizetype end = 0; end <= line.size() && !found; ++end) {
            if (end < line.size() && !isBlank(line.at(end)))
                continue;
            const QString candidate = line.left(end);
            if (isExecutableFile(resolveProgram(candidate))) {
                program = candidate;
                arguments = parseArguments(QStringView(line).mid(end));
                found = true;
            }
        }
    }
    if (!found) {
        QStringList argv = parseWindowsCommandLine(line);
        program = argv.takeFirst();
        arguments = argv;
    }
    if (program.isEmpty())
        return;
    // The result is deliberately ignored: a start that fails is not reported.
    QProcess::startDetached(resolveProgram(program), arguments);
}

void startProgram(const QString &program, const QStringList &arguments)
{
    if (program.isEmpty())
        return;
    // Every argument as the bytes of its name (one that is not UTF-8 included), prepared before
    // the fork: the child may only call what is safe between fork and exec.
    std::vector<QByteArray> bytes;
    bytes.push_back(filenames::toBytes(resolveProgram(program)));
    for (const QString &argument : arguments)
        bytes.push_back(filenames::toBytes(argument));
    std::vector<char *> argv;
    for (QByteArray &b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    // Forked twice, so the new instance belongs to no one here and leaves no zombie behind.
    const pid_t child = ::fork();
    if (child == 0) {
        if (::fork() == 0) {
            ::setsid();
            ::execv(argv[0], argv.data());
        }
        ::_exit(0);
    }
    if (child > 0) {
        while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
}

QString stripEnclosingQuotes(const QString &arg)
{
    if (arg.size() >= 2 && arg.startsWith(u'"') && arg.endsWith(u'"'))
        return arg.mid(1, arg.size() - 2);
    return arg;
}

} // namespace process
