// The registry file parser on arbitrary bytes. Whatever it makes of a file must be stable:
// writing the parsed form and parsing that again gives the same file. The store itself is then
// run on the bytes: reads never crash (an error for a value of another type is allowed), and a
// write keeps the readable values and reads back.
#include "platform/base/errors.h"
#include "platform/storage/registry.h"
#include "scratchfolder.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QByteArray once = RegistryStore::serialize(RegistryStore::parse(input));
    if (RegistryStore::serialize(RegistryStore::parse(once)) != once)
        std::abort();

    static QTemporaryDir dir(scratchFolder() + QStringLiteral("/fuzz_registry-XXXXXX"));
    const QString path = dir.filePath(QStringLiteral("registry.reg"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(input) != input.size())
        std::abort();
    file.close();

    const QString key = QStringLiteral("Software\\pimko\\Quillora\\std");
    RegistryStore store(path);
    QString before;
    bool beforeIsString = true;
    try {
        before = store.readString(key, QStringLiteral("BackColor"));
    } catch (const AppError &) {
        beforeIsString = false;
    }
    store.keyExists(QStringLiteral("Software\\pimko"));
    store.writeString(key, QStringLiteral("FuzzValue"), QStringLiteral("written \"value\" \\ 値"));
    if (store.readString(key, QStringLiteral("FuzzValue")) != QStringLiteral("written \"value\" \\ 値"))
        std::abort();
    try {
        if (store.readString(key, QStringLiteral("BackColor")) != before || !beforeIsString)
            std::abort();
    } catch (const AppError &) {
        if (beforeIsString)
            std::abort();
    }
    return 0;
}
