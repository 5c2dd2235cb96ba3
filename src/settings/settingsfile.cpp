#include "settings/settingsfile.h"

#include "platform/base/numbers.h"
#include "platform/base/textutil.h"
#include "platform/encoding/codec.h"
#include "platform/storage/atomicfile.h"
#include "platform/storage/regularfile.h"

#include <QFile>

namespace {

constexpr int kValueLimit = 8;
constexpr int kMottoLimit = 98;
constexpr int kPictureLimit = 253;
constexpr int kMottoLine = 17;
constexpr int kFixedLines = 26;

// The most a reader can consume: every line at its limit, each character at most 4 bytes of
// UTF-8, plus CR LF line ends and the byte-order mark. Anything beyond is never looked at.
constexpr qint64 kReadBudget = (qint64(kFixedLines) * (kMottoLimit + 1) + qint64(kMaxPictureRows) * (kPictureLimit + 1))
                                   * 4
                               + (kFixedLines + kMaxPictureRows) * 2 + 3;

// One value as one line: a closing line feed is the line end itself, other line breaks
// become blanks, and the value is cut at the line's limit on a character boundary.
QString lineText(const QString &value, int limit)
{
    QString v = value;
    if (v.endsWith(u'\n'))
        v.chop(1);
    v.replace(u'\n', u' ');
    v.replace(u'\r', u' ');
    return codec::cp932Truncate(v, limit);
}

QString flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

// Reads lines the way the C run-time's line reader does on a text-mode file: CR LF arrives as
// LF, and a line is cut after a given number of bytes (the rest is the next line). For a file
// with a UTF-8 byte-order mark the limits still count CP932 bytes of the decoded text.
class LineReader final {
public:
    explicit LineReader(const QByteArray &bytes)
    {
        // A byte-order mark means UTF-8 only when the rest is UTF-8: editors that add a mark to a
        // file they never decoded leave a Shift_JIS body behind it.
        const bool bom = codec::hasUtf8Bom(bytes);
        const QByteArray body = bom ? bytes.sliced(3) : bytes;
        m_utf8 = bom && codec::isWellFormedUtf8(body);
        // Latin-1 keeps one character per byte, so the CP932 bytes are cut exactly.
        m_data = m_utf8 ? QString::fromUtf8(body) : QString::fromLatin1(body);
        m_data.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    }

    struct Line {
        QString line; // as read, line feed included
        QString text; // without its line feed; an empty line gives a lone line feed
        int number() const { return numbers::leadingNumber(line); }
    };

    // A line of at most maxBytes bytes, line feed included; past the end an empty line.
    Line next(int maxBytes)
    {
        const qsizetype n = m_data.size();
        if (m_pos >= n)
            return {QString(), kEmptyMark};
        const qsizetype start = m_pos;
        qsizetype textEnd = start; // end of what fits in maxBytes - 1, the text of a cut line
        int weight = 0;
        bool lineFeed = false;
        while (m_pos < n) {
            const bool pair = m_utf8 && m_data.at(m_pos).isHighSurrogate() && m_pos + 1 < n
                              && m_data.at(m_pos + 1).isLowSurrogate();
            const qsizetype len = pair ? 2 : 1;
            const int w = m_utf8 ? codec::cp932Length(m_data.mid(m_pos, len)) : 1;
            if (weight + w > maxBytes && m_pos > start)
                break;
            weight += w;
            if (m_data.at(m_pos) == u'\n') {
                ++m_pos;
                lineFeed = true;
                break;
            }
            m_pos += len;
            if (weight <= maxBytes - 1)
                textEnd = m_pos;
        }
        const QString raw = m_data.mid(start, m_pos - start);
        // A cut line loses its last byte as if it were the line feed; the last line of a file
        // without a line end keeps all of its bytes.
        const bool lastLine = !lineFeed && m_pos >= n;
        const QString text = lastLine ? raw : m_data.mid(start, textEnd - start);
        return {decode(raw), text.isEmpty() ? kEmptyMark : decode(text)};
    }

private:
    QString decode(const QString &units) const { return m_utf8 ? units : codec::fromCp932(units.toLatin1()); }

    QString m_data;
    qsizetype m_pos = 0;
    bool m_utf8 = false;
};

} // namespace

QString settingsFileNameFor(const QString &documentPath)
{
    if (textutil::lowerAscii(textutil::extensionOf(documentPath)) == kSettingsExt)
        return documentPath + kSettingsExt;
    return textutil::replaceExtension(documentPath, kSettingsExt);
}

QByteArray composeSettingsFile(const DocumentSettings &s, const WindowBounds &bounds)
{
    const QStringList fixed{QString::number(bounds.width),
                            QString::number(bounds.height),
                            QString::number(bounds.left),
                            QString::number(bounds.top),
                            s.CurBackColor,
                            flag(s.FileMenuOn),
                            flag(s.WindowWaku),
                            s.SaverTime,
                            flag(s.SaverTimeMode),
                            s.SaverTimeFont,
                            QStringLiteral("101"),
                            flag(s.SaverDateMode),
                            s.SaverDateFont,
                            QStringLiteral("102"),
                            flag(s.SaverWordMode),
                            s.SaverWordFont,
                            s.SaverWord,
                            QStringLiteral("103"),
                            flag(s.SaverOnOff),
                            flag(s.Motion),
                            flag(s.Sraid),
                            s.TTiming,
                            flag(s.ToolBar3),
                            flag(s.TaskBar1),
                            flag(s.TextRiturn)};

    int count = 0;
    if (s.Sraid)
        count = s.SraidData.rowCount();
    if (s.Motion)
        count = s.MotionDataPanel.rowCount();
    count = qMin(count, kMaxPictureRows);
    const PictureList &stored = s.Motion ? s.MotionDataPanel : s.SraidData;

    QString out;
    for (int line = 1; line <= kFixedLines - 1; ++line)
        out += lineText(fixed.at(line - 1), line == kMottoLine ? kMottoLimit : kValueLimit) + QStringLiteral("\r\n");
    out += QString::number(count) + QStringLiteral("\r\n");
    for (int i = 1; i <= count; ++i)
        out += lineText(stored.entry(i), kPictureLimit) + QStringLiteral("\r\n");
    return codec::encodeForWrite(out);
}

SettingsFileContent parseSettingsFile(const QByteArray &bytes)
{
    LineReader reader(bytes);
    std::vector<LineReader::Line> lines;
    lines.reserve(kFixedLines);
    for (int line = 1; line <= kFixedLines; ++line)
        lines.push_back(reader.next((line == kMottoLine ? kMottoLimit : kValueLimit) + 1));
    auto at = [&](int line) -> const LineReader::Line & { return lines[static_cast<size_t>(line - 1)]; };

    SettingsFileContent c;
    c.bounds = {at(1).number(), at(2).number(), at(3).number(), at(4).number()};
    c.backColorNumber = at(5).number();
    c.backColorText = at(5).text;
    c.FileMenuOn = at(6).number() == 1;
    c.WindowWaku = at(7).number() == 1;
    c.SaverTime = at(8).text;
    c.SaverTimeMode = at(9).number() != 0;
    c.SaverTimeFont = at(10).text;
    c.SaverDateMode = at(12).number() != 0;
    c.SaverDateFont = at(13).text;
    c.SaverWordMode = at(15).number() != 0;
    c.SaverWordFont = at(16).text;
    c.SaverWord = at(17).text;
    c.SaverOnOff = at(19).number() == 1;
    c.Motion = at(20).number() == 1;
    c.Sraid = at(21).number() == 1;
    c.TTiming = QString::number(at(22).number());
    c.ToolBar3 = at(23).number() != 0;
    c.TaskBar1 = at(24).number() != 0;
    c.TextRiturn = at(25).number() == 1;
    c.pictureCount = qMin(at(26).number(), kMaxPictureRows);
    for (int i = 1; i <= c.pictureCount; ++i)
        c.pictureRows.append(reader.next(kPictureLimit + 1).text);
    return c;
}

void applySettingsFile(const SettingsFileContent &c, DocumentSettings &s, WindowActions &window)
{
    s.SaverOnOff = c.SaverOnOff;
    s.Motion = c.Motion;
    s.Sraid = c.Sraid;
    s.TTiming = c.TTiming;
    // Display flags change only through their toggles: set the opposite, then toggle.
    s.ToolBar3 = !c.ToolBar3;
    window.toggleToolBar();
    s.TaskBar1 = c.TaskBar1;
    s.TextRiturn = c.TextRiturn;
    window.setWordWrap(s.TextRiturn);
    s.SraidData.setRowCount(c.pictureCount);
    for (int i = 1; i <= c.pictureRows.size(); ++i) {
        const QString &row = c.pictureRows.at(i - 1);
        if (s.Sraid)
            s.SraidData.setEntry(i, row);
        if (s.Motion)
            s.MotionDataPanel.setEntry(i, row);
    }
    window.setBounds(c.bounds);
    if (c.backColorNumber != 0) {
        window.setBackColor(c.backColorNumber);
        s.CurBackColor = c.backColorText;
    }
    s.SaverTime = c.SaverTime;
    s.SaverTimeMode = c.SaverTimeMode;
    s.SaverTimeFont = c.SaverTimeFont;
    s.SaverDateMode = c.SaverDateMode;
    s.SaverDateFont = c.SaverDateFont;
    s.SaverWordMode = c.SaverWordMode;
    s.SaverWordFont = c.SaverWordFont;
    s.SaverWord = c.SaverWord;
    s.FileMenuOn = !c.FileMenuOn;
    window.toggleMenuBar();
    s.WindowWaku = !c.WindowWaku;
    window.toggleFrame();
}

bool writeSettingsFile(const QString &settingsPath, const DocumentSettings &s, const WindowBounds &bounds)
{
    // Through a temporary file: a failed write must not leave a torn settings file behind. The
    // file is found beside the document, not chosen: a link there (from an archive, a download)
    // is replaced by the settings, never followed to the file it names.
    return tryWriteFileAtomically(settingsPath, composeSettingsFile(s, bounds), InPlaceFallback::Allowed,
                                  SymbolicLinks::Replace);
}

bool readSettingsFile(const QString &settingsPath, DocumentSettings &s, WindowActions &window)
{
    // Only a regular file of its own: a link, a FIFO (which would block) or a device is not read.
    regularfile::Options options;
    options.followLinks = false;
    options.maxRead = kReadBudget;
    QByteArray bytes;
    if (!regularfile::read(settingsPath, bytes, options).isNull())
        return false;
    applySettingsFile(parseSettingsFile(bytes), s, window);
    return true;
}
