#pragma once

#include <QByteArray>
#include <QString>

// Writes bytes to path through a temporary file in the same folder that is renamed over the
// target only when complete, so a failed or interrupted write never destroys the old file.
// Raises AppError with the system's reason when the file cannot be written.
void writeFileAtomically(const QString &path, const QByteArray &bytes);
// As above but reports failure by returning false, for callers that stay silent.
bool tryWriteFileAtomically(const QString &path, const QByteArray &bytes);
