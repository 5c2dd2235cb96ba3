// Plain-text documents on arbitrary bytes: whatever encoding the reader finds, writing the text
// back in it gives the same bytes. Only codes that CP932 maps twice (the NEC-selected and IBM
// extension rows) may come back in the one form Windows writes them in, and then the text
// reads back the same.
#include "platform/codec.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    codec::TextEncoding found;
    const QString text = codec::decodeText(input, &found);
    codec::TextEncoding used;
    const QByteArray written = codec::encodeText(text, found, &used);
    if (!(used == found))
        std::abort();
    if (written != input && (found.charset != codec::TextEncoding::Cp932 || codec::decodeText(written) != text))
        std::abort();
    // A character the encoding cannot hold moves the text to UTF-8, losing nothing.
    if (found.charset == codec::TextEncoding::Cp932) {
        const QString more = text + QStringLiteral("😀");
        if (codec::decodeText(codec::encodeText(more, found)) != more)
            std::abort();
    }
    return 0;
}
