#pragma once

#include <QByteArray>
#include <QString>

// Test fixtures live in tests/data, found relative to the source tree.
inline QString testDataPath(const QString &name)
{
    return QStringLiteral(QUILLORA_TEST_DATA "/") + name;
}

QByteArray readFileBytes(const QString &path);
void writeFileBytes(const QString &path, const QByteArray &bytes);
