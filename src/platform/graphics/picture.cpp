#include "platform/graphics/picture.h"

#include "platform/base/errors.h"
#include "platform/base/textutil.h"
#include "platform/graphics/metafile/metafile.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <cstdlib>

namespace {

// Larger metafiles are not clip art; refusing them keeps a stray file from filling memory.
constexpr qint64 kMaxMetafileBytes = 64LL * 1024 * 1024;
// An icon file lists its images; a picture control shows the one nearest the standard icon size.
constexpr int kMaxIconEntries = 64;
constexpr int kIconSize = 32;
// The most one decoded picture may take, in MB. Qt's own default (128 MB in Debian 12's Qt)
// refuses photos a slide show may well hold, such as a 5900 x 5900 scan; the limit still keeps
// a hostile header from taking all memory.
constexpr int kMaxPictureMegabytes = 512;

[[noreturn]] void cannotOpen(const QString &path)
{
    throw AppError(QStringLiteral("画像ファイル \"%1\" を開けません。").arg(path));
}

[[noreturn]] void damaged(const QString &path)
{
    throw AppError(QStringLiteral("画像ファイル \"%1\" は壊れているか、読み込めない形式です。").arg(path));
}

[[noreturn]] void tooLarge(const QString &path)
{
    throw AppError(QStringLiteral("画像ファイル \"%1\" は大きすぎて読み込めません。").arg(path));
}

// Both the decoded image and the ARGB copy a picture control keeps must fit the limit.
void checkDecodedSize(const QString &path, QSize size)
{
    if (!size.isValid())
        return; // the reader finds out what is wrong
    const qint64 bytes = qint64(size.width()) * size.height() * 4;
    if (bytes > qint64(kMaxPictureMegabytes) * 1024 * 1024)
        tooLarge(path);
}

void raiseAllocationLimit()
{
    static const bool raised = [] {
        if (QImageReader::allocationLimit() < kMaxPictureMegabytes)
            QImageReader::setAllocationLimit(kMaxPictureMegabytes);
        return true;
    }();
    Q_UNUSED(raised);
}

quint32 le32(const uchar *p)
{
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

quint16 le16(const uchar *p)
{
    return quint16(p[0] | p[1] << 8);
}

// Qt's reader accepts a bitmap whose pixel data is cut short and leaves the rest of the image as
// the memory happened to hold (pieces of earlier pictures): the header's promise is checked here
// against the file's length first. False when the file cannot hold the pixels its header names.
bool bitmapDataIsComplete(QFile &file)
{
    constexpr int kFileHeader = 14;
    const QByteArray head = file.peek(kFileHeader + 40);
    if (head.size() < kFileHeader + 12 || !head.startsWith("BM"))
        return false;
    const auto *h = reinterpret_cast<const uchar *>(head.constData());
    const qint64 offset = le32(h + 10);
    const quint32 infoSize = le32(h + 14);
    qint64 width = 0, height = 0, bitCount = 0, compression = 0, imageSize = 0;
    if (infoSize == 12) {
        width = le16(h + 18);
        height = le16(h + 20);
        bitCount = le16(h + 24);
    } else if (infoSize >= 40 && head.size() >= kFileHeader + 40) {
        width = qint32(le32(h + 18));
        height = qAbs(qint64(qint32(le32(h + 22)))); // negative: rows from the top
        bitCount = le16(h + 28);
        compression = le32(h + 30);
        imageSize = le32(h + 34);
    } else {
        return false;
    }
    if (offset < kFileHeader + infoSize || width <= 0 || height <= 0 || bitCount <= 0 || bitCount > 32)
        return false;
    constexpr int kRgb = 0, kBitFields = 3, kAlphaBitFields = 6;
    qint64 needed = 0;
    if (compression == kRgb || compression == kBitFields || compression == kAlphaBitFields)
        needed = (width * bitCount + 31) / 32 * 4 * height; // rows padded to 4 bytes; no overflow in 64 bits
    else
        needed = imageSize; // run-length data: as long as the header says
    return offset + needed <= file.size();
}

QImage readBitmap(const QString &path)
{
    raiseAllocationLimit();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        cannotOpen(path);
    if (!bitmapDataIsComplete(file))
        damaged(path);
    QImageReader reader(&file, "bmp");
    reader.setDecideFormatFromContent(false);
    checkDecodedSize(path, reader.size());
    QImage image = reader.read();
    if (image.isNull())
        damaged(path);
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

void checkReadable(const QString &path)
{
    const QFileInfo info(path);
    QFile file(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly))
        cannotOpen(path);
}

QImage readIcon(const QString &path)
{
    raiseAllocationLimit();
    QImageReader reader(path, "ico");
    reader.setDecideFormatFromContent(false);
    // The directory gives each image's size, so only the chosen image is decoded.
    const int count = std::min(reader.imageCount(), kMaxIconEntries);
    int best = 0;
    int bestDistance = -1;
    for (int i = 0; i < count; ++i) {
        if (!reader.jumpToImage(i))
            break;
        const QSize size = reader.size();
        if (!size.isValid())
            continue;
        const int distance = std::abs(size.width() - kIconSize) + std::abs(size.height() - kIconSize);
        if (bestDistance < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    if (best > 0 && !reader.jumpToImage(best))
        damaged(path);
    checkDecodedSize(path, reader.size());
    const QImage image = reader.read();
    if (image.isNull())
        damaged(path);
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage readMetafile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        cannotOpen(path);
    if (file.size() > kMaxMetafileBytes)
        damaged(path);
    const QByteArray data = file.readAll();
    bool ok = false;
    QImage image = renderMetafile(data, &ok);
    if (!ok)
        damaged(path);
    return image;
}

} // namespace

QImage Picture::transparentImage() const
{
    if (kind != Kind::Bitmap || image.isNull())
        return image;
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb key = out.pixel(0, out.height() - 1);
    for (int y = 0; y < out.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            if (line[x] == key)
                line[x] = 0;
        }
    }
    return out.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage Picture::opaqueImage() const
{
    return image;
}

Picture loadPicture(const QString &path)
{
    const QString ext = textutil::lowerAscii(textutil::extensionOf(path));
    Picture picture;
    if (ext == QLatin1String(".bmp")) {
        picture.kind = Picture::Kind::Bitmap;
    } else if (ext == QLatin1String(".ico")) {
        picture.kind = Picture::Kind::Icon;
    } else if (ext == QLatin1String(".emf") || ext == QLatin1String(".wmf")) {
        picture.kind = Picture::Kind::Metafile;
    } else {
        throw AppError(QStringLiteral("画像ファイル \"%1\" は読み込めない種類のファイルです。").arg(path));
    }
    checkReadable(path);
    switch (picture.kind) {
    case Picture::Kind::Bitmap: picture.image = readBitmap(path); break;
    case Picture::Kind::Icon: picture.image = readIcon(path); break;
    case Picture::Kind::Metafile: picture.image = readMetafile(path); break;
    }
    return picture;
}

QImage picturePreview(const QString &path, QSize box)
{
    try {
        const QImage image = loadPicture(path).image;
        if (image.width() <= box.width() && image.height() <= box.height())
            return image;
        return image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    } catch (const AppError &) {
        return {}; // a chooser shows no preview of what it cannot load
    }
}
