#include "platform/encoding/iconvconverter.h"

#include <cerrno>

bool IconvConverter::convertUnit(const char *in, size_t inLength, QByteArray &out)
{
    char buffer[16];
    char *inPtr = const_cast<char *>(in);
    char *outPtr = buffer;
    size_t outLeft = sizeof buffer;
    const size_t rc = iconv(m_cd, &inPtr, &inLength, &outPtr, &outLeft);
    if (rc == static_cast<size_t>(-1) || inLength != 0) {
        reset();
        return false;
    }
    out.append(buffer, static_cast<qsizetype>(sizeof buffer - outLeft));
    return true;
}

QString IconvConverter::decodeAll(const QByteArray &bytes)
{
    QString out;
    out.reserve(bytes.size());
    char *in = const_cast<char *>(bytes.constData());
    size_t inLeft = static_cast<size_t>(bytes.size());
    char16_t buffer[512];
    while (inLeft > 0) {
        char *outPtr = reinterpret_cast<char *>(buffer);
        size_t outLeft = sizeof buffer;
        const size_t rc = iconv(m_cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(reinterpret_cast<const QChar *>(buffer), static_cast<qsizetype>((sizeof buffer - outLeft) / 2));
        if (rc == static_cast<size_t>(-1) && errno != E2BIG) {
            out.append(QChar(QChar::ReplacementCharacter));
            ++in;
            --inLeft;
            reset();
        }
    }
    return out;
}
