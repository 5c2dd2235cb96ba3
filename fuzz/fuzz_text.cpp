// Plain-text documents on arbitrary bytes: whatever encoding the reader finds, writing the text
// back in it gives the same bytes -- unless the file used two codes for one CP932 character, of
// which the document keeps one. Either way the text read back is the same, and a second save
// gives the bytes of the first, so nothing drifts from save to save.
#include "platform/encoding/codec.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

// Whether the CP932 bytes use more than one code for some character.
bool usesTwoCodesForOneCharacter(const QByteArray &bytes, const codec::TextEncoding &found)
{
    codec::Cp932Forms first;
    const QByteArrayView body = QByteArrayView(bytes).sliced(codec::textStart(found));
    for (qsizetype i = 0; i < body.size();) {
        const auto c = static_cast<unsigned char>(body[i]);
        const bool lead = (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
        const qsizetype n = lead && i + 1 < body.size() ? 2 : 1;
        const QString one = codec::fromCp932(body.sliced(i, n).toByteArray());
        if (one.size() == 1 && n == 2 && !codec::isPlaceholder(one[0])) {
            const auto code = static_cast<quint16>((c << 8) | static_cast<unsigned char>(body[i + 1]));
            const auto seen = first.constFind(one[0].unicode());
            if (seen != first.cend() && seen.value() != code)
                return true;
            first.insert(one[0].unicode(), code);
            i += 2;
        } else {
            ++i;
        }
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
    if (written != input && (found.charset != codec::TextEncoding::Cp932 || !usesTwoCodesForOneCharacter(input, found)))
        std::abort();
    // Two generations: the first save, read back in its encoding, is the same text and saves to
    // the same bytes. (Where the first save chose one of two codes, detection may read the new
    // bytes otherwise; the file's own encoding reads them as before.)
    codec::TextEncoding again;
    const QString reread = written == input ? codec::decodeText(written, &again)
                                            : codec::decodeTextAs(written, found.charset, &again);
    again.byteOrderMark = found.byteOrderMark;
    if (reread != text || again.charset != found.charset || codec::encodeText(reread, again) != written)
        std::abort();
    // Every encoding the user may choose reads the bytes and writes them back as a second save
    // would: the first save's bytes again.
    for (const auto charset : {codec::TextEncoding::Cp932, codec::TextEncoding::Utf8, codec::TextEncoding::Utf16Le,
                               codec::TextEncoding::EucJp, codec::TextEncoding::Iso2022Jp}) {
        codec::TextEncoding chosen;
        const QString as = codec::decodeTextAs(input, charset, &chosen);
        // Bytes ISO-2022-JP rejects are written where its shift state puts them: a forced reading
        // of such a file is kept only for what it shows.
        if (charset == codec::TextEncoding::Iso2022Jp
            && std::any_of(as.cbegin(), as.cend(), [](QChar c) { return codec::isPlaceholder(c); }))
            continue;
        codec::TextEncoding firstUsed;
        const QByteArray first = codec::encodeText(as, chosen, &firstUsed);
        codec::TextEncoding next;
        const QString second = codec::decodeTextAs(first, firstUsed.charset, &next);
        if (codec::encodeText(second, next) != first)
            std::abort();
    }
    // A character the encoding cannot hold moves the text to UTF-8, its undecodable bytes kept.
    if (found.charset == codec::TextEncoding::Cp932) {
        const QString more = text + QStringLiteral("😀");
        const QByteArray utf8 = codec::encodeText(more, found);
        if (!utf8.endsWith("\xF0\x9F\x98\x80") || codec::decodeTextAs(utf8, codec::TextEncoding::Utf8) != more)
            std::abort();
    }
    return 0;
}
