#pragma once

#include "platform/graphics/metafile/bytes.h"
#include "platform/graphics/metafile/gdi.h"

#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <set>
#include <vector>

// The two record readers. Each first checks the header and the record chain (every record inside
// the data), then plays the records onto a Canvas.
namespace metafile_detail {

inline constexpr qint64 kMaxRecords = 1000000;
inline constexpr int kMaxObjects = 65536;

struct GdiObject {
    enum class Kind { Empty, Pen, Brush, Font, Other };
    Kind kind = Kind::Empty;
    Pen pen;
    Brush brush;
    Font font;
};

// Text bytes of a font's character set as Unicode: CP932 for Shift_JIS and for the default
// character set (the system code page of a Japanese desktop), Windows-1252 otherwise. dxPerByte,
// one advance per byte as the records give it, becomes one advance per character.
void decodeAnsiText(const QByteArray &bytes, int charSet, const QList<double> &dxPerByte, QString *text,
                    QList<double> *dx);

// A record type a player acts on and the fewest bytes such a record must have; a shorter one is
// skipped as if its type were unknown.
struct RecordRule {
    quint32 type;
    qint64 minSize;
};

struct EmfInfo {
    QRectF frame;   // the picture's rectangle in reference-device pixels
    QSizeF natural; // image pixels at 96 dpi
    double pixelsPerMmX = 96 / 25.4;
    double pixelsPerMmY = 96 / 25.4;
    qint64 firstRecord = 0;
    qint64 end = 0;
};
bool readEmfHeader(const Bytes &data, EmfInfo *info);
void playEmf(const Bytes &data, const EmfInfo &info, Canvas &canvas);
std::vector<RecordRule> emfRecordRules();

struct WmfInfo {
    bool placeable = false;
    bool windowKnown = false;
    QPointF windowOrg;
    QSizeF windowExt;
    QSizeF natural;
    qint64 firstRecord = 0;
};
bool readWmfHeader(const Bytes &data, WmfInfo *info);
void playWmf(const Bytes &data, const WmfInfo &info, Canvas &canvas);
std::vector<RecordRule> wmfRecordRules();

} // namespace metafile_detail
