#pragma once

#include <QByteArray>
#include <QString>

#include <iconv.h>

// An iconv conversion descriptor, closed with the object.
class IconvConverter final {
public:
    IconvConverter(const char *to, const char *from) : m_cd(iconv_open(to, from)) {}
    ~IconvConverter()
    {
        if (valid())
            iconv_close(m_cd);
    }
    IconvConverter(const IconvConverter &) = delete;
    IconvConverter &operator=(const IconvConverter &) = delete;

    bool valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
    void reset() { iconv(m_cd, nullptr, nullptr, nullptr, nullptr); }

    // Converts one whole unit (a character's bytes) and appends the result; false when iconv
    // rejects it or leaves part of it.
    bool convertUnit(const char *in, size_t inLength, QByteArray &out);
    // For a converter to "UTF-16LE": decodes all of bytes. A byte iconv rejects becomes
    // rejectedBase + the byte (U+FFFD when rejectedBase is 0) and decoding goes on after it;
    // *clean tells whether no byte was rejected.
    QString decodeAll(QByteArrayView bytes, char16_t rejectedBase = 0, bool *clean = nullptr);
    // For a converter from "UTF-16LE": encodes text, ending in the initial shift state. A
    // character iconv cannot convert becomes '?' and *ok is set false.
    QByteArray encodeAll(QStringView text, bool *ok = nullptr);

private:
    iconv_t m_cd;
};
