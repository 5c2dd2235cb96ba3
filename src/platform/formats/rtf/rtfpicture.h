#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QSizeF>

class QTextCharFormat;

// Pictures in RTF ({\pict ...}, also inside {\*\shppict ...} with {\nonshppict ...} beside it).
// The document keeps a picture as the group it was read from, so that a save writes the same
// bytes; what is shown is decoded from that group when it is drawn.
namespace rtf {

// More picture data than this is kept but not decoded: it shows as a placeholder.
inline constexpr qsizetype kMaxPictureBytes = 48 * 1024 * 1024;
// Sides of a picture as shown, in points; larger ones are scaled down to fit.
inline constexpr qreal kMaxPictureSide = 2000;

struct PictureData {
    enum class Kind { None, Png, Jpeg, Emf, Wmf, Dib, Bitmap };
    Kind kind = Kind::None;
    QByteArray bytes;      // the decoded blip; empty when there was none or too much
    bool tooLarge = false; // the data passed kMaxPictureBytes
    int picw = 0, pich = 0, goalw = 0, goalh = 0, scalex = 100, scaley = 100;
    int bitsPerPixel = 0, widthBytes = 0; // of a \wbitmap
    // The size the picture is shown at in points, from the size words; empty when they give none.
    QSizeF shownSize() const;
};

// The picture a group holds: the first \pict in it, so the one of \shppict before the fallback
// of \nonshppict. Data past kMaxPictureBytes is not copied; without withData only the words are read.
PictureData parsePicture(QByteArrayView group, bool withData = true);

// The object character's format for a picture group.
QTextCharFormat pictureFormat(const QByteArray &group);

// A size fitted into kMaxPictureSide keeping its proportions, at least a point each way.
QSizeF boundedPictureSize(QSizeF points);

} // namespace rtf
