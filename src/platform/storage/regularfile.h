#pragma once

#include <QByteArray>
#include <QString>

// Reading a file that must be an ordinary file on disk. A FIFO would block the open until a
// writer comes, a device (/dev/zero) or a kernel file (/proc, /sys) can give bytes for ever:
// none of them is opened for reading, and a file is never read past the size it had when it
// was opened.
namespace regularfile {

struct Options {
    bool followLinks = true; // false: a symbolic link in the last part of the path is refused
    qint64 maxRead = -1;     // read at most this many bytes; -1: the whole file
    qint64 refuseAbove = -1; // a larger file is refused before a byte is read; -1: no limit
};

// The reason (in Japanese, for the user) why path was not read, or a null text and the bytes.
QString read(const QString &path, QByteArray &bytes, const Options &options = {});

// The size of the document path names, as the refusal of read() words it when the file is
// larger than the memory it needs can hold.
QString tooLargeReason(qint64 size, qint64 limit);

// The largest document that the memory of this computer (or the process's address-space
// limit, when lower) can hold, taking bytesPerFileByte bytes of memory for every byte of the
// file.
qint64 memoryLimitForFiles(int bytesPerFileByte);

inline const QString kNotRegular = QStringLiteral("通常のファイルではありません。");

} // namespace regularfile
