/*
 * Runs text through one iconv descriptor, either a unit at a time or as a whole buffer. The
 * descriptor carries shift state from call to call: decodeAll and encodeAll reset it first, while
 * convertUnit goes on from the state the last call left. The whole-buffer loops drain a fixed
 * stack buffer into the result and treat a full buffer as a reason to go round again, not as an
 * error.
 */
#include "platform/encoding/iconvconverter.h"

#include <algorithm>
#include <cerrno>

bool IconvConverter::convertUnit(const char *in, size_t inLength, QByteArray &out)
{
    char buffer[16];
    char *inPtr = const_cast<char *>(in);
    char *outPtr = buffer;
    size_t outLeft = sizeof buffer;
    // iconv lowers the local inLength as it consumes input, so a non-zero remainder means an
    // incomplete conversion. out is appended to only after success, and a failure also clears the
    // shift state for the next unit.
    const size_t rc = iconv(m_cd, &inPtr, &inLength, &outPtr, &outLeft);
    if (rc == static_cast<size_t>(-1) || inLength != 0) {
        reset();
        return false;
    }
    out.append(buffer, static_cast<qsizetype>(sizeof buffer - outLeft));
    return true;
}

QString IconvConverter::decodeAll(QByteArrayView bytes, char16_t rejectedBase, bool *clean)
{
    QString out;
    out.reserve(bytes.size());
    char *in = const_cast<char *>(bytes.data());
    size_t inLeft = static_cast<size_t>(bytes.size());
    char16_t buffer[512];
    bool none = true;
    reset();
    while (inLeft > 0) {
        char *outPtr = reinterpret_cast<char *>(buffer);
        size_t outLeft = sizeof buffer;
        const size_t rc = iconv(m_cd, &in, &inLeft, &outPtr, &outLeft);
        // Saved at once, because the append below may allocate and change errno.
        const int error = errno;
        out.append(reinterpret_cast<const QChar *>(buffer), static_cast<qsizetype>((sizeof buffer - outLeft) / 2));
        if (rc == static_cast<size_t>(-1) && error != E2BIG) {
            // Covers invalid bytes and a character cut off at the end alike. With a rejectedBase
            // of 0xE000, byte 0x81 becomes U+E081.
            const auto byte = static_cast<unsigned char>(*in);
            out.append(rejectedBase ? QChar(static_cast<char16_t>(rejectedBase + byte))
                                    : QChar(QChar::ReplacementCharacter));
            none = false;
            ++in;
            --inLeft;
            reset();
        }
    }
    if (clean)
        *clean = none;
    return out;
}

QByteArray IconvConverter::encodeAll(QStringView text, bool *ok)
{
    QByteArray out;
    out.reserve(text.size() * 2 + 8);
    char *in = reinterpret_cast<char *>(const_cast<QChar *>(text.data()));
    size_t inLeft = static_cast<size_t>(text.size()) * 2;
    char buffer[1024];
    bool all = true;
    reset();
    auto flush = [&] {
        char *outPtr = buffer;
        size_t outLeft = sizeof buffer;
        // Null input with an output buffer makes iconv write whatever sequence returns to the
        // initial state, unlike reset(), which discards it.
        iconv(m_cd, nullptr, nullptr, &outPtr, &outLeft);
        out.append(buffer, static_cast<qsizetype>(sizeof buffer - outLeft));
    };
    while (inLeft > 0) {
        char *outPtr = buffer;
        size_t outLeft = sizeof buffer;
        const size_t rc = iconv(m_cd, &in, &inLeft, &outPtr, &outLeft);
        const int error = errno;
        out.append(buffer, static_cast<qsizetype>(sizeof buffer - outLeft));
        if (rc == static_cast<size_t>(-1) && error != E2BIG) {
            // Back to the initial state before the substitute, so that it is a plain byte.
            flush();
            out.append('?');
            all = false;
            const char16_t unit = *reinterpret_cast<const char16_t *>(in);
            // A surrogate pair is one character of four bytes, so it yields one '?' and not two.
            const size_t skip = QChar::isHighSurrogate(unit) && inLeft >= 4 ? 4 : 2;
            in += std::min(skip, inLeft);
            inLeft -= std::min(skip, inLeft);
        }
    }
    flush();
    if (ok)
        *ok = all;
    return out;
}
