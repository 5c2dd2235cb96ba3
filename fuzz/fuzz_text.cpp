// Plain-text documents on arbitrary bytes: whatever encoding the reader finds, writing the text
// back in it gives the same bytes. The one exception is a character CP932 has two codes for
// (the NEC-selected and IBM extension rows): it is written in the form Windows writes it.
#include "platform/encoding/codec.h"

#include <cstdint>
#include <cstdlib>

namespace {

// Whether the CP932 text read from bytes (after a stray mark, if any) holds a character that
// was not in the form the writer gives it.
bool hasSecondForms(const QByteArray &bytes, const QString &text, bool mark)
{
    qsizetype at = mark ? 3 : 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QByteArray own = codec::encodeText(text.mid(i, 1), codec::kNewTextEncoding);
        if (bytes.mid(at, own.size()) != own)
            return true;
        at += own.size();
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    codec::TextEncoding found;
    const QString text = codec::decodeText(input, &found);
    codec::TextEncoding used;
    const QByteArray written = codec::encodeText(text, found, &used);
    if (!(used == found))
        std::abort();
    if (written != input
        && (found.charset != codec::TextEncoding::Cp932 || !hasSecondForms(input, text, found.byteOrderMark)))
        std::abort();
    // A character the encoding cannot hold moves the text to UTF-8, losing nothing.
    if (found.charset == codec::TextEncoding::Cp932) {
        const QString more = text + QStringLiteral("😀");
        if (codec::decodeText(codec::encodeText(more, found)) != more)
            std::abort();
    }
    return 0;
}
