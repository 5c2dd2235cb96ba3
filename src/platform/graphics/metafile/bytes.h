#pragma once

#include <QtGlobal>

#include <cstring>

namespace metafile_detail {

// A bounded little-endian view of metafile bytes. Every read is checked against the view: a read
// outside it yields 0 and marks the view bad, so a record handler can never touch memory beyond
// the record it was given, whatever counts and offsets the file claims.
class Bytes {
public:
    Bytes() = default;
    Bytes(const uchar *data, qsizetype size) : m_data(data), m_size(data && size > 0 ? size : 0) {}

    const uchar *data() const { return m_data; }
    qsizetype size() const { return m_size; }
    bool bad() const { return m_bad; }

    bool has(qint64 offset, qint64 length) const
    {
        return offset >= 0 && length >= 0 && offset <= m_size && length <= m_size - offset;
    }
    // Room for count items of itemSize bytes from offset, computed without overflow.
    bool hasArray(qint64 offset, qint64 count, qint64 itemSize) const
    {
        if (offset < 0 || count < 0 || itemSize <= 0 || offset > m_size)
            return false;
        return count <= (m_size - offset) / itemSize;
    }

    quint8 u8(qint64 off) const { return has(off, 1) ? m_data[off] : fail<quint8>(); }
    quint16 u16(qint64 off) const
    {
        return has(off, 2) ? static_cast<quint16>(m_data[off] | (m_data[off + 1] << 8)) : fail<quint16>();
    }
    qint16 i16(qint64 off) const { return static_cast<qint16>(u16(off)); }
    quint32 u32(qint64 off) const
    {
        if (!has(off, 4))
            return fail<quint32>();
        return static_cast<quint32>(m_data[off]) | (static_cast<quint32>(m_data[off + 1]) << 8)
               | (static_cast<quint32>(m_data[off + 2]) << 16) | (static_cast<quint32>(m_data[off + 3]) << 24);
    }
    qint32 i32(qint64 off) const { return static_cast<qint32>(u32(off)); }
    float f32(qint64 off) const
    {
        const quint32 bits = u32(off);
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

    // A sub-view; an empty (and bad) view when the range does not fit.
    Bytes mid(qint64 off, qint64 length) const
    {
        if (!has(off, length)) {
            m_bad = true;
            return Bytes();
        }
        return Bytes(m_data + off, static_cast<qsizetype>(length));
    }
    // The rest of the view from off; empty when off is past the end.
    Bytes from(qint64 off) const
    {
        return has(off, 0) ? Bytes(m_data + off, static_cast<qsizetype>(m_size - off)) : Bytes();
    }

private:
    template <typename T> T fail() const
    {
        m_bad = true;
        return T(0);
    }

    const uchar *m_data = nullptr;
    qsizetype m_size = 0;
    mutable bool m_bad = false;
};

} // namespace metafile_detail
