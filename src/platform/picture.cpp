/*
 * Turns a picture file into a Picture whose kind comes from the path's extension and whose image
 * comes from the reader for that kind. loadPicture settles the kind, checks that the path opens,
 * then calls one reader. Each reader opens the path anew and either returns an image or throws
 * AppError, so a failed load hands the caller no half-filled Picture. The kind stays with the
 * image because transparentImage keys out a colour for bitmaps alone.
 */
#include "platform/picture.h"

#include "platform/errors.h"
#include "platform/metafile/metafile.h"
#include "platform/textutil.h"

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

[[noreturn]] void cannotOpen(const QString &path)
{
    throw AppError(QStringLiteral("画像ファイル \"%1\" を開けません。").arg(path));
}

[[noreturn]] void damaged(const QString &path)
{
    throw AppError(QStringLiteral("画像ファイル \"%1\" は壊れているか、読み込めない形式です。").arg(path));
}

void checkReadable(const QString &path)
{
    const QFileInfo info(path);
    QFile file(path);
    // A directory is refused here too; the handle closes on return.
    if (!info.isFile() || !file.open(QIODevice::ReadOnly))
        cannotOpen(path);
}

QImage readBitmap(const QString &path)
{
    QImageReader reader(path, "bmp");
    reader.setDecideFormatFromContent(false);
    QImage image = reader.read();
    if (image.isNull())
        damaged(path);
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage readIcon(const QString &path)
{
    QImageReader reader(path, "ico");
    reader.setDecideFormatFromContent(false);
    // The directory gives each image's size, so only the chosen image is decoded.
    const int count = std::min(reader.imageCount(), kMaxIconEntries);
    int best = 0;
    // -1 means no size measured yet; if no entry has a valid size, best stays 0.
    int bestDistance = -1;
    for (int i = 0; i < count; ++i) {
        if (!reader.jumpToImage(i))
            break;
        const QSize size = reader.size();
        if (!size.isValid())
            continue;
        // Width and height differences add up: 24x24 scores 16, while 16x16 and 48x48 both score
        // 32, and of equals the earlier entry wins.
        const int distance = std::abs(size.width() - kIconSize) + std::abs(size.height() - kIconSize);
        if (bestDistance < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    if (best > 0 && !reader.jumpToImage(best))
        damaged(path);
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
    // Checked before readAll so that an oversized file is never read; exactly 64 MB still passes.
    if (file.size() > kMaxMetafileBytes)
        damaged(path);
    const QByteArray data = file.readAll();
    bool ok = false;
    QImage image = renderMetafile(data, &ok);
    // The renderer's flag decides, not whether the image is null.
    if (!ok)
        damaged(path);
    return image;
}

} // namespace

QImage Picture::transparentImage() const
{
    if (kind != Kind::Bitmap || image.isNull())
        return image;
    // Without premultiplication each pixel compares as a whole QRgb, alpha included; the edits go
    // to this copy, not to the member.
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    // Rows count from the top, so in a 16x16 bitmap the key is pixel (0, 15).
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
    // Comes after the extension test, so an unsupported type is reported as such even if the file
    // is missing; a missing bitmap or icon is reported as unopenable, not as damaged.
    checkReadable(path);
    switch (picture.kind) {
    case Picture::Kind::Bitmap: picture.image = readBitmap(path); break;
    case Picture::Kind::Icon: picture.image = readIcon(path); break;
    case Picture::Kind::Metafile: picture.image = readMetafile(path); break;
    }
    return picture;
}
