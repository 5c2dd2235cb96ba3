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

namespace {

using LineEnd = codec::TextEncoding::LineEnd;

struct LineEndCount {
    qsizetype crLf = 0, lf = 0, cr = 0;
    template <typename Text> void add(const Text &text)
    {
        const qsizetype n = text.size();
        for (qsizetype i = 0; i < n; ++i) {
            if (text[i] == u'\n') {
                ++lf;
            } else if (text[i] == u'\r') {
                if (i + 1 < n && text[i + 1] == u'\n') {
                    ++crLf;
                    ++i;
                } else {
                    ++cr;
                }
            }
        }
    }
    LineEnd common() const
    {
        if (crLf >= lf && crLf >= cr)
            return codec::TextEncoding::CrLf;
        return lf >= cr ? codec::TextEncoding::Lf : codec::TextEncoding::Cr;
    }
};

// Gives the paragraphs from block number first on the line ends of text, in order, where they
// differ from common.
void markLineEnds(QTextDocument &doc, int first, QStringView text, LineEnd common)
{
    QTextBlock block = doc.findBlockByNumber(first);
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n && block.isValid(); ++i) {
        LineEnd end;
        if (text[i] == u'\n') {
            end = codec::TextEncoding::Lf;
        } else if (text[i] == u'\r') {
            end = i + 1 < n && text[i + 1] == u'\n' ? codec::TextEncoding::CrLf : codec::TextEncoding::Cr;
            i += end == codec::TextEncoding::CrLf;
        } else if (text[i] == QChar::ParagraphSeparator || text[i] == u'\uFDD0' || text[i] == u'\uFDD1') {
            end = common; // Qt ends a paragraph there too (frame markers)
        } else {
            continue;
        }
        if (end != common) {
            QTextBlockFormat format;
            format.setProperty(kLineEndProperty, static_cast<int>(end));
            QTextCursor(block).mergeBlockFormat(format);
        }
        block = block.next();
    }
}

// Text added at the end as no edit of the user's: nothing to undo. Qt's own insertion already
// ends a paragraph at CR LF, CR and LF alike.
void appendUnrecorded(QTextDocument &doc, const QString &text, LineEnd common)
{
    const bool undo = doc.isUndoRedoEnabled();
    doc.setUndoRedoEnabled(false);
    const int first = doc.blockCount() - 1;
    QTextCursor cursor(&doc);
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();
    cursor.insertText(text);
    markLineEnds(doc, first, text, common);
    cursor.endEditBlock();
    doc.setUndoRedoEnabled(undo);
}

} // namespace

codec::TextEncoding::LineEnd commonLineEnd(QStringView text)
{
    LineEndCount count;
    count.add(text);
    return count.common();
}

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
    codec::TextEncoding found = codec::detectTextEncoding(bytes);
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
    const QString text = codec::decodePart(QByteArrayView(bytes).sliced(start, cut - start), found.charset,
                                           &found.forms);
    if (byLines) {
        // CR and LF are single bytes of their own in both: counted without decoding the rest.
        LineEndCount count;
        count.add(QByteArrayView(bytes));
        found.lineEnd = count.common();
    } else {
        found.lineEnd = commonLineEnd(text);
    }
    setPlainText(doc, text, found.lineEnd);
    if (cut < bytes.size())
        *rest = PendingText{std::move(bytes), cut, found.charset, found.lineEnd};
    if (encoding)
        *encoding = std::move(found);
    return Format::PlainText;
}

codec::TextEncoding loadAs(const QString &path, QTextDocument &doc, codec::TextEncoding::Charset charset)
{
    const QByteArray bytes = readAll(path);
    if (charset == codec::TextEncoding::EucJpMs || charset == codec::TextEncoding::EucJp)
        charset = codec::eucJpFor(bytes);
    codec::TextEncoding used;
    const QString text = codec::decodeTextAs(bytes, charset, &used);
    used.lineEnd = commonLineEnd(text);
    setPlainText(doc, text, used.lineEnd);
    return used;
}

codec::TextEncoding save(const QString &path, const QTextDocument &doc, bool plainText, codec::TextEncoding encoding)
{
    // Written beside the target and renamed over it, so that a failed save keeps the old file.
    if (!plainText) {
        writeFileAtomically(path, rtf::write(doc));
        return encoding;
    }
    codec::TextEncoding used;
    const QString text = plainTextFrom(doc, encoding.charset != codec::TextEncoding::Cp932, encoding.lineEnd);
    writeFileAtomically(path, codec::encodeText(text, encoding, &used));
    return used;
}

QString plainTextFrom(const QTextDocument &doc, bool keepNoBreakSpaces, codec::TextEncoding::LineEnd lineEnd)
{
    static const QLatin1String kEnds[] = {QLatin1String("\r\n"), QLatin1String("\n"), QLatin1String("\r")};
    const QLatin1String common = kEnds[lineEnd];
    QString out;
    out.reserve(doc.characterCount() + doc.blockCount());
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        if (block != doc.begin()) {
            const QVariant own = block.previous().blockFormat().property(kLineEndProperty);
            const int end = own.isValid() ? own.toInt() : -1;
            out += end >= 0 && end <= codec::TextEncoding::Cr ? kEnds[end] : common;
        }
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
                out += common;
            else if (c == QChar::Nbsp)
                out += QLatin1Char(' ');
            // embedded objects and frame markers are not text
        }
        out.append(d + copied, text.size() - copied);
    }
    return out;
}

void setPlainText(QTextDocument &doc, const QString &text, codec::TextEncoding::LineEnd lineEnd)
{
    doc.clear();
    appendUnrecorded(doc, text, lineEnd);
}

void appendPlainText(QTextDocument &doc, const PendingText &rest, codec::Cp932Forms *forms)
{
    if (rest.isEmpty())
        return;
    const bool modified = doc.isModified();
    appendUnrecorded(doc, codec::decodePart(QByteArrayView(rest.bytes).sliced(rest.from), rest.charset, forms),
                     rest.lineEnd);
    doc.setModified(modified);
}

void appendPlainTextPart(QTextDocument &doc, PendingText &rest, qsizetype maxBytes, qsizetype maxLines,
                         codec::Cp932Forms *forms)
{
    if (rest.isEmpty())
        return;
    const QByteArrayView bytes(rest.bytes);
    // Cut after a line end, which is never part of a double-byte character, with a CR LF whole:
    // each part then ends in the empty paragraph that the next part's first line fills.
    qsizetype cut = bytes.size();
    qsizetype lines = 0;
    for (qsizetype i = rest.from; i < bytes.size(); ++i) {
        if (bytes[i] != '\n' && (bytes[i] != '\r' || (i + 1 < bytes.size() && bytes[i + 1] == '\n')))
            continue;
        if (++lines >= maxLines || i + 1 - rest.from >= maxBytes) {
            cut = i + 1;
            break;
        }
    }
    const bool modified = doc.isModified();
    appendUnrecorded(doc, codec::decodePart(bytes.sliced(rest.from, cut - rest.from), rest.charset, forms),
                     rest.lineEnd);
    doc.setModified(modified);
    rest.from = cut;
    if (rest.isEmpty()) {
        rest = {};
    } else if (rest.from >= 64 * 1024 && rest.from > rest.bytes.size() / 2) {
        // The lines already in give their bytes back as the load goes on, not only at its end.
        rest.bytes = bytes.sliced(rest.from).toByteArray();
        rest.from = 0;
    }
}

} // namespace documentio
