#include "platform/formats/documentio.h"

#include "platform/base/errors.h"
#include "platform/encoding/codec.h"
#include "platform/formats/rtf/reader.h"
#include "platform/formats/rtf/writer.h"
#include "platform/storage/atomicfile.h"
#include "platform/storage/regularfile.h"

#include <QFile>
#include <QFileInfo>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace documentio {
namespace {

[[noreturn]] void cannotRead(const QString &path, const QString &reason)
{
    throw AppError(QStringLiteral("%1 を開けません。\n%2").arg(path, reason));
}

// Memory a document takes for each byte of its file: the bytes themselves while they are
// read, the decoded text (two bytes a character), the document's own copy and its layout.
constexpr int kMemoryPerFileByte = 12;

QByteArray readAll(const QString &path)
{
    // A FIFO, a device or a kernel file is refused before it can block or give bytes for ever,
    // and a file the memory cannot hold before a byte of it is read.
    regularfile::Options options;
    options.refuseAbove = regularfile::memoryLimitForFiles(kMemoryPerFileByte);
    QByteArray bytes;
    const QString reason = regularfile::read(path, bytes, options);
    if (!reason.isNull())
        cannotRead(path, reason);
    return bytes;
}

} // namespace

Format load(const QString &path, QTextDocument &doc, codec::TextEncoding *encoding, PendingText *rest)
{
    if (rest)
        *rest = {};
    QByteArray bytes = readAll(path);
    if (rtf::read(bytes, doc)) {
        if (encoding)
            *encoding = codec::kNewTextEncoding;
        return Format::Rtf;
    }
    const codec::TextEncoding found = codec::detectTextEncoding(bytes);
    if (encoding)
        *encoding = found;
    const qsizetype start = codec::textStart(found);
    qsizetype cut = bytes.size();
    // A screen needs a few dozen lines; decoding a whole large file and building a paragraph for
    // each of its lines (about 2 us apiece) would keep the first screen waiting for all of them.
    constexpr qsizetype kFirstPart = 64 * 1024;
    const bool byLines = found.charset == codec::TextEncoding::Cp932 || found.charset == codec::TextEncoding::Utf8;
    if (rest && byLines && bytes.size() > 4 * kFirstPart) {
        // After a line feed, which is never part of a double-byte character: the first part then
        // ends in an empty paragraph that the rest's first line fills, and a CR LF stays whole.
        const qsizetype lineFeed = bytes.indexOf('\n', start + kFirstPart);
        if (lineFeed >= 0 && lineFeed + 1 < bytes.size())
            cut = lineFeed + 1;
    }
    setPlainText(doc, codec::decodePart(QByteArrayView(bytes).sliced(start, cut - start), found.charset));
    if (cut < bytes.size())
        *rest = PendingText{std::move(bytes), cut, found.charset};
    return Format::PlainText;
}

codec::TextEncoding save(const QString &path, const QTextDocument &doc, bool plainText, codec::TextEncoding encoding)
{
    // Written beside the target and renamed over it, so that a failed save keeps the old file.
    if (!plainText) {
        writeFileAtomically(path, rtf::write(doc));
        return encoding;
    }
    codec::TextEncoding used;
    const QString text = plainTextFrom(doc, encoding.charset != codec::TextEncoding::Cp932);
    writeFileAtomically(path, codec::encodeText(text, encoding, &used));
    return used;
}

QString plainTextFrom(const QTextDocument &doc, bool keepNoBreakSpaces)
{
    QString out;
    out.reserve(doc.characterCount() + doc.blockCount());
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        if (block != doc.begin())
            out += QLatin1String("\r\n");
        const QString text = block.text();
        // Plain stretches are copied whole; only the few characters that change are looked at.
        const QChar *d = text.constData();
        qsizetype copied = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t c = d[i].unicode();
            if (c != QChar::LineSeparator && c != QChar::ParagraphSeparator && (c != QChar::Nbsp || keepNoBreakSpaces)
                && c != QChar::ObjectReplacementCharacter && c != 0xFDD0 && c != 0xFDD1)
                continue;
            out.append(d + copied, i - copied);
            copied = i + 1;
            if (c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
                out += QLatin1String("\r\n");
            else if (c == QChar::Nbsp)
                out += QLatin1Char(' ');
            // embedded objects and frame markers are not text
        }
        out.append(d + copied, text.size() - copied);
    }
    return out;
}

namespace {
// Text added at the end as no edit of the user's: nothing to undo. Qt's own insertion already
// ends a paragraph at CR LF, CR and LF alike.
void appendUnrecorded(QTextDocument &doc, const QString &text)
{
    const bool undo = doc.isUndoRedoEnabled();
    doc.setUndoRedoEnabled(false);
    QTextCursor cursor(&doc);
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();
    cursor.insertText(text);
    cursor.endEditBlock();
    doc.setUndoRedoEnabled(undo);
}
} // namespace

void setPlainText(QTextDocument &doc, const QString &text)
{
    doc.clear();
    appendUnrecorded(doc, text);
}

void appendPlainText(QTextDocument &doc, const PendingText &rest)
{
    if (rest.isEmpty())
        return;
    const bool modified = doc.isModified();
    appendUnrecorded(doc, codec::decodePart(QByteArrayView(rest.bytes).sliced(rest.from), rest.charset));
    doc.setModified(modified);
}

} // namespace documentio
