#include "platform/atomicfile.h"

#include "platform/errors.h"

#include <QSaveFile>

namespace {
QString writeOrReason(const QString &path, const QByteArray &bytes)
{
    // QSaveFile writes beside the target and renames it into place on commit, keeping the
    // existing file's permissions.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return reason;
    }
    if (!file.commit())
        return file.errorString();
    return {};
}
} // namespace

void writeFileAtomically(const QString &path, const QByteArray &bytes)
{
    const QString reason = writeOrReason(path, bytes);
    if (!reason.isNull())
        throw AppError(QStringLiteral("%1 に書き込めません。\n%2").arg(path, reason));
}

bool tryWriteFileAtomically(const QString &path, const QByteArray &bytes)
{
    return writeOrReason(path, bytes).isNull();
}
