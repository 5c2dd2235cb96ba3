// A child process for the save tests: save_child PATH MEGABYTES once|loop
// It saves an RTF document of about MEGABYTES megabytes to PATH the way the editor saves a
// document, once (exit code 0 on success, 1 with the error on stderr), or again and again
// until it is killed, so that a test can kill it in the middle of a save.
#include "platform/base/errors.h"
#include "platform/storage/atomicfile.h"

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char **argv)
{
    if (argc != 4)
        return 2;
    const QString path = QString::fromLocal8Bit(argv[1]);
    const long megabytes = std::strtol(argv[2], nullptr, 10);
    const bool loop = std::strcmp(argv[3], "loop") == 0;
    QByteArray bytes = "{\\rtf1\\ansi ";
    const QByteArray line = "The quick brown fox jumps over the lazy dog.\\par\n";
    while (bytes.size() < megabytes * 1024 * 1024)
        bytes += line;
    bytes += '}';
    do {
        try {
            writeFileAtomically(path, bytes);
        } catch (const AppError &error) {
            std::fprintf(stderr, "%s\n", error.message().toLocal8Bit().constData());
            return 1;
        }
    } while (loop);
    return 0;
}
