/*
 * Reads the picture out of an RTF group and works out how large to show it. PictureParser walks
 * the bytes once, tracking brace depth so that only words and data directly inside the first \pict
 * count, and fills a PictureData. shownSize() turns the collected size words into points, and
 * boundedPictureSize() makes that result usable for layout. pictureFormat() runs the chain without
 * copying picture data and stores the untouched group in the format beside the size, so the group
 * can be parsed again later.
 */
#include "platform/formats/rtf/rtfpicture.h"

#include "platform/text/textproperties.h"

#include <QTextCharFormat>

#include <algorithm>
#include <atomic>
#include <climits>
#include <string_view>

namespace rtf {
namespace {

// Gives -1 for anything that is not a hex digit, which lets run() step over line breaks and blanks
// between the digits.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Works for a single run(): m_p only moves forward. It holds pointers into the group and no copy,
// so the caller's bytes must outlive it.
class PictureParser {
public:
    PictureParser(QByteArrayView group, bool withData)
        : m_p(group.data()), m_end(group.data() + group.size()), m_withData(withData)
    {}

    PictureData run()
    {
        int depth = 0;
        // Stays -1 until \pict is met, then holds the depth of its group: 1 for {\pict ...}, 2 for
        // {\*\shppict{\pict ...}}.
        int pictDepth = -1;
        int nibble = -1;
        while (m_p < m_end) {
            const char c = *m_p++;
            if (c == '{') {
                ++depth;
                continue;
            }
            if (c == '}') {
                if (depth == pictDepth)
                    break; // the first picture is the one shown
                --depth;
                continue;
            }
            if (pictDepth >= 0 && depth > pictDepth)
                continue; // \*\picprop and other groups inside the picture
            if (c == '\\') {
                if (m_p >= m_end)
                    break;
                // Control symbols such as \* are two characters long. Taking the second one here
                // keeps the brace of a \{ from being counted as a group.
                if (!isLetter(*m_p)) {
                    ++m_p;
                    continue;
                }
                bool hasParam = false;
                const std::string_view word = readWord(hasParam);
                if (word == "pict") {
                    pictDepth = depth;
                } else if (pictDepth >= 0 && depth == pictDepth) {
                    if (word == "bin" && hasParam) {
                        takeBinary(m_param);
                    } else {
                        pictureWord(word);
                    }
                }
                continue;
            }
            // Hex digits count as data only directly in the \pict group. Past the size limit the
            // loop still goes on, because size words may follow.
            if (pictDepth < 0 || depth != pictDepth || m_data.tooLarge || !m_withData)
                continue;
            const int v = hexValue(c);
            if (v < 0)
                continue;
            // Two digits make a byte, and the first may be separated from the second by a line
            // break: '4' then 'a' gives 4 * 16 + 10 = 74.
            if (nibble < 0) {
                nibble = v;
            } else {
                append(static_cast<char>(nibble * 16 + v));
                nibble = -1;
            }
        }
        // A picture cut off at the limit could not be decoded, so the partial data is dropped and
        // tooLarge alone tells of it.
        if (m_data.tooLarge)
            m_data.bytes = QByteArray();
        return m_data;
    }

private:
    std::string_view readWord(bool &hasParam)
    {
        const char *start = m_p;
        while (m_p < m_end && isLetter(*m_p))
            ++m_p;
        const std::string_view word(start, static_cast<size_t>(m_p - start));
        bool negative = false;
        // A minus belongs to the word only when a digit follows it.
        if (m_p + 1 < m_end && *m_p == '-' && m_p[1] >= '0' && m_p[1] <= '9') {
            negative = true;
            ++m_p;
        }
        long long value = 0;
        hasParam = false;
        while (m_p < m_end && *m_p >= '0' && *m_p <= '9') {
            hasParam = true;
            // All digits are consumed, but the value stops growing once it passes INT_MAX, so it
            // cannot overflow: 99999999999 stops at 9999999999 and is clamped to 2147483647 below.
            if (value <= INT_MAX)
                value = value * 10 + (*m_p - '0');
            ++m_p;
        }
        // Exactly one blank ends a word. After \bin a second blank is already the first data byte.
        if (m_p < m_end && *m_p == ' ')
            ++m_p;
        value = std::clamp<long long>(negative ? -value : value, INT_MIN, INT_MAX);
        m_param = static_cast<int>(value);
        return word;
    }

    void pictureWord(std::string_view word)
    {
        using Kind = PictureData::Kind;
        // A word without a number arrives as 0, which shownSize() treats as not given.
        const int p = m_param;
        if (word == "pngblip")
            m_data.kind = Kind::Png;
        else if (word == "jpegblip")
            m_data.kind = Kind::Jpeg;
        else if (word == "emfblip")
            m_data.kind = Kind::Emf;
        else if (word == "wmetafile")
            m_data.kind = Kind::Wmf;
        else if (word == "dibitmap")
            m_data.kind = Kind::Dib;
        else if (word == "wbitmap")
            m_data.kind = Kind::Bitmap;
        else if (word == "picw")
            m_data.picw = p;
        else if (word == "pich")
            m_data.pich = p;
        else if (word == "picwgoal")
            m_data.goalw = p;
        else if (word == "pichgoal")
            m_data.goalh = p;
        else if (word == "picscalex")
            m_data.scalex = p;
        else if (word == "picscaley")
            m_data.scaley = p;
        else if (word == "wbmbitspixel")
            m_data.bitsPerPixel = p;
        else if (word == "wbmwidthbytes")
            m_data.widthBytes = p;
    }

    void append(char byte)
    {
        if (m_data.bytes.size() >= kMaxPictureBytes) {
            m_data.tooLarge = true;
            return;
        }
        m_data.bytes.append(byte);
    }

    void takeBinary(int count)
    {
        // The count comes from the file, so it is held between 0 and the bytes that are left.
        const qsizetype n = std::clamp<qsizetype>(count, 0, m_end - m_p);
        if (m_withData && m_data.bytes.size() + n > kMaxPictureBytes)
            m_data.tooLarge = true;
        else if (m_withData)
            m_data.bytes.append(m_p, n);
        // The raw bytes are stepped over even when they are not kept, since a brace among them
        // would upset the depth count in run().
        m_p += n;
    }

    const char *m_p;
    const char *m_end;
    const bool m_withData;
    int m_param = 0;
    PictureData m_data;
};

} // namespace

QSizeF PictureData::shownSize() const
{
    // A scale of zero or less counts as 100 percent. For example, \picwgoal2880 with \picscalex50
    // gives 144 * 0.5 = 72 points.
    const qreal sx = scalex > 0 ? scalex / 100.0 : 1.0;
    const qreal sy = scaley > 0 ? scaley / 100.0 : 1.0;
    qreal w = 0;
    qreal h = 0;
    if (goalw > 0 && goalh > 0) {
        w = goalw / 20.0; // twips
        h = goalh / 20.0;
    } else if (picw > 0 && pich > 0) {
        // A metafile's extent is in hundredths of a millimetre, a bitmap's in pixels (at 96 dpi).
        const bool metafile = kind == Kind::Emf || kind == Kind::Wmf;
        // 2540 hundredths of a millimetre are an inch, so a metafile with picw 2540 is 72 points
        // wide, as is a bitmap of 96 pixels.
        const qreal unit = metafile ? 72.0 / 2540.0 : 0.75;
        w = picw * unit;
        h = pich * unit;
    }
    if (w <= 0 || h <= 0)
        return QSizeF();
    return QSizeF(w * sx, h * sy);
}

PictureData parsePicture(QByteArrayView group, bool withData)
{
    return PictureParser(group, withData).run();
}

QSizeF boundedPictureSize(QSizeF points)
{
    // Written as a negated test so that NaN is caught along with zero and the negative sides of an
    // empty QSizeF. Such pictures get a one inch square.
    if (!(points.width() > 0) || !(points.height() > 0))
        return QSizeF(72, 72);
    if (points.width() > kMaxPictureSide || points.height() > kMaxPictureSide)
        points = points.scaled(kMaxPictureSide, kMaxPictureSide, Qt::KeepAspectRatio);
    // Scaling can push the short side below a point: 4000 x 1 becomes 2000 x 0.5, and the height
    // is then raised to 1.
    return QSizeF(qMax<qreal>(1, points.width()), qMax<qreal>(1, points.height()));
}

QTextCharFormat pictureFormat(const QByteArray &group)
{
    static std::atomic<int> lastId{0};
    QTextCharFormat format;
    format.setObjectType(textobject::Picture);
    format.setProperty(textobject::PictureSource, group);
    const QSizeF size = boundedPictureSize(parsePicture(group, false).shownSize());
    format.setProperty(textobject::PictureWidth, size.width());
    format.setProperty(textobject::PictureHeight, size.height());
    // A new number on each call makes the formats of two pictures differ even when their groups
    // are equal. The counter is atomic, so calls from several threads still get different numbers.
    format.setProperty(textobject::PictureId, ++lastId);
    return format;
}

} // namespace rtf
