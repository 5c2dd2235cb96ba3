/*
 * Tests loading of bitmaps, icons and metafiles through loadPicture, and their scaled previews
 * through picturePreview. The bitmaps and icons are built byte by byte by small encoders, nearly
 * all from one 5 x 3 pattern, so the expected pixels are read from the same table that produced
 * the file; the metafiles come from the test data folder. A test writes the bytes under a chosen
 * name in a temporary folder, loads that path, then compares pixels or expects an AppError. The
 * name matters as much as the bytes, because the extension selects the kind of picture.
 */
#include "platform/base/errors.h"
#include "platform/graphics/picture.h"

#include "support/testdata.h"

#include <gtest/gtest.h>

#include <QImageReader>
#include <QTemporaryDir>
#include <QtEndian>

#include <functional>

namespace {

// ---- small encoders for the files under test ----

void put16(QByteArray &b, quint16 v)
{
    char raw[2];
    // The width written follows the type of v, so the parameter type must match the raw buffer:
    // two bytes here, four in put32.
    qToLittleEndian(v, raw);
    b.append(raw, 2);
}

void put32(QByteArray &b, quint32 v)
{
    char raw[4];
    qToLittleEndian(v, raw);
    b.append(raw, 4);
}

// Encodes the 40-byte BITMAPINFOHEADER. A negative height survives the cast to unsigned as its
// two's complement bit pattern, which is how a bitmap says that its rows run top-down. Icons pass
// twice the real height.
QByteArray infoHeader(int width, int height, int bits, quint32 compression, int colours, quint32 imageSize)
{
    QByteArray h;
    put32(h, 40);
    put32(h, quint32(width));
    put32(h, quint32(height));
    put16(h, 1);
    put16(h, quint16(bits));
    put32(h, compression);
    put32(h, imageSize);
    put32(h, 2835);
    put32(h, 2835);
    put32(h, quint32(colours));
    put32(h, 0);
    return h;
}

// Palette entries are stored blue, green, red, then a zero byte, so red becomes 00 00 FF 00.
QByteArray palette(const QList<QRgb> &colours)
{
    QByteArray t;
    for (QRgb c : colours) {
        t.append(char(qBlue(c)));
        t.append(char(qGreen(c)));
        t.append(char(qRed(c)));
        t.append('\0');
    }
    return t;
}

// The info argument must already hold all that stands between the 14-byte file header and the
// pixels: info header, palette or channel masks. The pixel offset is computed from its length.
// With the five colours that is 14 + 40 + 20 = 74.
QByteArray bmpFile(const QByteArray &info, const QByteArray &bits)
{
    QByteArray f("BM");
    put32(f, quint32(14 + info.size() + bits.size()));
    put32(f, 0);
    put32(f, quint32(14 + info.size()));
    return f + info + bits;
}

// A 5 x 3 picture as indexes into a palette, top row first.
const int kIndexes[3][5] = {{0, 1, 2, 3, 4}, {4, 3, 2, 1, 0}, {1, 1, 0, 2, 3}};
// The position in this list is the index used in kIndexes. Black and white must stay first, since
// the 1-bit bitmap takes only entries 0 and 1.
const QList<QRgb> kColours = {qRgb(0, 0, 0), qRgb(255, 255, 255), qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)};
constexpr int kW = 5, kH = 3;

struct BmpCase {
    const char *name;
    std::function<QByteArray()> make;
    bool twoColours; // 1-bit: index & 1
};

// Joins the rows in file order, asking rowBytes for picture rows 2, 1, 0 when bottom-up and 0, 1,
// 2 when top-down. The callback always gets the picture's row number, so encoders need not know
// the direction.
QByteArray packedRows(bool topDown, const std::function<QByteArray(int row)> &rowBytes)
{
    QByteArray out;
    for (int i = 0; i < kH; ++i) {
        QByteArray row = rowBytes(topDown ? i : kH - 1 - i);
        // Bitmap rows are padded to a multiple of four bytes: five 8-bit pixels take 8 bytes, five
        // 24-bit pixels take 16.
        while (row.size() % 4)
            row.append('\0');
        out += row;
    }
    return out;
}

// Builds an uncompressed bitmap of 1, 4 or 8 bits a pixel. Only widths that divide 8 work, because
// a byte is written when exactly 8 bits have been gathered.
QByteArray indexedBmp(int bits)
{
    const QList<QRgb> colours = bits == 1 ? QList<QRgb>{kColours[0], kColours[1]} : kColours;
    const QByteArray data = packedRows(false, [&](int y) {
        QByteArray row;
        int acc = 0, used = 0;
        for (int x = 0; x < kW; ++x) {
            // One bit cannot hold indexes up to 4, so only the lowest bit is kept: 0, 1, 2, 3, 4
            // becomes 0, 1, 0, 1, 0. The test applies the same reduction through twoColours.
            const int index = bits == 1 ? kIndexes[y][x] & 1 : kIndexes[y][x];
            acc = (acc << bits) | index;
            used += bits;
            if (used == 8) {
                row.append(char(acc));
                acc = used = 0;
            }
        }
        // Leftover bits belong at the high end of the last byte. At 4 bits the top row gives 01,
        // 23 and then a lone 4, stored as 40; at 1 bit the five bits 01010 are stored as 50
        // hexadecimal.
        if (used)
            row.append(char(acc << (8 - used)));
        return row;
    });
    return bmpFile(infoHeader(kW, kH, bits, 0, int(colours.size()), quint32(data.size())) + palette(colours), data);
}

// Builds a bitmap without a palette. At 16 bits the default layout is 5-5-5, where white is 7FFF;
// bitfields565 gives green a sixth bit, making white FFFF, and applies only when bits is 16.
QByteArray trueColourBmp(int bits, bool topDown = false, bool bitfields565 = false)
{
    const QByteArray data = packedRows(topDown, [&](int y) {
        QByteArray row;
        for (int x = 0; x < kW; ++x) {
            const QRgb c = kColours[kIndexes[y][x]];
            if (bits == 16) {
                const quint16 v = bitfields565
                                      ? quint16(((qRed(c) >> 3) << 11) | ((qGreen(c) >> 2) << 5) | (qBlue(c) >> 3))
                                      : quint16(((qRed(c) >> 3) << 10) | ((qGreen(c) >> 3) << 5) | (qBlue(c) >> 3));
                put16(row, v);
            } else {
                row.append(char(qBlue(c)));
                row.append(char(qGreen(c)));
                row.append(char(qRed(c)));
                if (bits == 32)
                    row.append('\0');
            }
        }
        return row;
    });
    QByteArray info = infoHeader(kW, topDown ? -kH : kH, bits, bitfields565 ? 3 : 0, 0, quint32(data.size()));
    // Compression 3 means that red, green and blue masks follow the header. They are appended
    // before bmpFile runs so that the pixel offset counts them: 14 + 40 + 12 = 66.
    if (bitfields565) {
        put32(info, 0xF800);
        put32(info, 0x07E0);
        put32(info, 0x001F);
    }
    return bmpFile(info, data);
}

// Builds a run-length encoded bitmap, bottom row first, as pairs of count and value. The bottom
// row 1, 1, 0, 2, 3 becomes 02 01, 01 00, 01 02, 01 03 at 8 bits. Rows get no padding here; the
// end-of-line marks separate them.
QByteArray rleBmp(int bits)
{
    QByteArray data;
    for (int y = kH - 1; y >= 0; --y) {
        for (int x = 0; x < kW;) {
            // A run has at least one pixel, which the format needs: a count of zero introduces the
            // end marks written below.
            int run = 1;
            while (x + run < kW && kIndexes[y][x + run] == kIndexes[y][x])
                ++run;
            const int index = kIndexes[y][x];
            data.append(char(run));
            // In the 4-bit form the value byte holds two pixels that alternate along the run, so a
            // run of one colour repeats the index in both halves: index 3 gives 33.
            data.append(char(bits == 8 ? index : (index << 4) | index));
            x += run;
        }
        data.append('\0');
        data.append('\0'); // end of line
    }
    data.append('\0');
    data.append('\1'); // end of bitmap
    return bmpFile(infoHeader(kW, kH, bits, bits == 8 ? 1 : 2, int(kColours.size()), quint32(data.size()))
                       + palette(kColours),
                   data);
}

// A 16-colour icon: image bits and an AND mask, one entry per size given.
QByteArray icoFile(const QList<int> &sizes, const std::function<int(int size, int x, int y)> &index,
                   const std::function<bool(int size, int x, int y)> &masked)
{
    // The header announces 16 colours, so the palette is filled up to 16 entries; otherwise the
    // image bits would start too early.
    QList<QRgb> colours = kColours;
    while (colours.size() < 16)
        colours.append(qRgb(128, 128, 128));
    QList<QByteArray> images;
    for (int s : sizes) {
        // The height in an icon's header covers the colour rows and the mask rows together, hence
        // 2 * s.
        QByteArray img = infoHeader(s, 2 * s, 4, 0, 16, 0) + palette(colours);
        // Both strides round up to four bytes. At size 16 a colour row takes 8 bytes and a mask
        // row 4; at size 32 they take 16 and 4.
        const int xorStride = ((s * 4 + 31) / 32) * 4, andStride = ((s + 31) / 32) * 4;
        for (int y = s - 1; y >= 0; --y) {
            QByteArray row(xorStride, '\0');
            for (int x = 0; x < s; ++x)
                row[x / 2] = char(row[x / 2] | (index(s, x, y) << (x % 2 ? 0 : 4)));
            img += row;
        }
        for (int y = s - 1; y >= 0; --y) {
            QByteArray row(andStride, '\0');
            for (int x = 0; x < s; ++x) {
                // A set mask bit makes the pixel transparent; the leftmost pixel is the highest
                // bit.
                if (masked(s, x, y))
                    row[x / 8] = char(row[x / 8] | (0x80 >> (x % 8)));
            }
            img += row;
        }
        images.append(img);
    }
    QByteArray f;
    put16(f, 0);
    put16(f, 1);
    put16(f, quint16(sizes.size()));
    // Image data starts after the 6-byte header and the 16-byte directory entries. For sizes 16
    // and 32 the first image is at 38 and, being 40 + 64 + 128 + 64 = 296 bytes long, puts the
    // second at 334.
    quint32 offset = 6 + 16 * quint32(sizes.size());
    for (qsizetype i = 0; i < sizes.size(); ++i) {
        f.append(char(sizes[i]));
        f.append(char(sizes[i]));
        f.append(char(16));
        f.append('\0');
        put16(f, 1);
        put16(f, 4);
        put32(f, quint32(images[i].size()));
        put32(f, offset);
        offset += quint32(images[i].size());
    }
    for (const QByteArray &img : images)
        f += img;
    return f;
}

// Gives each test its own temporary folder, which is removed with its files when the fixture is
// destroyed.
class PictureTest : public ::testing::Test {
protected:
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        writeFileBytes(path, bytes);
        return path;
    }

    QTemporaryDir m_dir;
};

// Passes only if loading throws an AppError whose message contains the full path. An exception of
// another type is not caught here and fails the test.
void expectLoadFails(const QString &path)
{
    try {
        loadPicture(path);
        ADD_FAILURE() << "loaded " << path.toStdString();
    } catch (const AppError &e) {
        EXPECT_TRUE(e.message().contains(path)) << e.message().toStdString();
    }
}

} // namespace

TEST_F(PictureTest, ReadsEveryKindOfBitmap)
{
    const BmpCase cases[] = {
        {"1bit", [] { return indexedBmp(1); }, true},
        {"4bit", [] { return indexedBmp(4); }, false},
        {"8bit", [] { return indexedBmp(8); }, false},
        {"16bit", [] { return trueColourBmp(16); }, false},
        {"16bit565", [] { return trueColourBmp(16, false, true); }, false},
        {"24bit", [] { return trueColourBmp(24); }, false},
        {"24bitTopDown", [] { return trueColourBmp(24, true); }, false},
        {"32bit", [] { return trueColourBmp(32); }, false},
        {"rle8", [] { return rleBmp(8); }, false},
        {"rle4", [] { return rleBmp(4); }, false},
    };
    for (const BmpCase &c : cases) {
        const Picture picture = loadPicture(write(QString::fromLatin1(c.name) + ".bmp", c.make()));
        EXPECT_EQ(picture.kind, Picture::Kind::Bitmap);
        ASSERT_EQ(picture.image.size(), QSize(kW, kH)) << c.name;
        EXPECT_EQ(picture.image.format(), QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                const int index = c.twoColours ? kIndexes[y][x] & 1 : kIndexes[y][x];
                // Five or six bits a channel widen to eight by a shift: 31 becomes 248.
                const QRgb got = picture.image.pixel(x, y), want = kColours[index];
                // The allowance of 7 is exactly the loss of a 5-bit channel, 255 - 248.
                EXPECT_NEAR(qRed(got), qRed(want), 7) << c.name << " " << x << "," << y;
                EXPECT_NEAR(qGreen(got), qGreen(want), 7) << c.name << " " << x << "," << y;
                EXPECT_NEAR(qBlue(got), qBlue(want), 7) << c.name << " " << x << "," << y;
                EXPECT_EQ(qAlpha(got), 255);
            }
        }
    }
}

TEST_F(PictureTest, TransparentBitmapDropsTheLowerLeftColour)
{
    // Lower-left is white (index 1), which also appears at (1,0), (3,1) and (1,2).
    const Picture picture = loadPicture(write("t.bmp", indexedBmp(4)));
    // The lower-left pixel supplies a colour, not a position: each white pixel must turn
    // transparent, wherever it stands.
    const QImage transparent = picture.transparentImage();
    ASSERT_EQ(transparent.size(), QSize(kW, kH));
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            const bool white = kIndexes[y][x] == 1;
            EXPECT_EQ(qAlpha(transparent.pixel(x, y)), white ? 0 : 255) << x << "," << y;
            if (!white) {
                EXPECT_EQ(transparent.pixel(x, y), kColours[kIndexes[y][x]]);
            }
        }
    }
    // Drawn opaque, the bitmap is unchanged.
    EXPECT_EQ(picture.opaqueImage(), picture.image);
}

TEST_F(PictureTest, IconKeepsItsMaskAndPicksTheStandardSize)
{
    // The colours show which entry was loaded: the 16-pixel image is all green, the 32-pixel one
    // red on the left and blue on the right. The mask covers only the upper left 8 x 8 corner, so
    // a mask read upside down would leave (2, 2) opaque.
    auto index = [](int size, int x, int) { return size == 32 ? (x < 16 ? 2 : 4) : 3; };
    auto masked = [](int, int x, int y) { return x < 8 && y < 8; };
    const QString path = write("i.ico", icoFile({16, 32}, index, masked));
    const Picture picture = loadPicture(path);
    EXPECT_EQ(picture.kind, Picture::Kind::Icon);
    ASSERT_EQ(picture.image.size(), QSize(32, 32));
    EXPECT_EQ(qAlpha(picture.image.pixel(2, 2)), 0);
    EXPECT_EQ(picture.image.pixel(12, 20), kColours[2]);
    EXPECT_EQ(picture.image.pixel(24, 2), kColours[4]);
    // An icon draws with its own mask either way; the lower-left colour means nothing to it.
    EXPECT_EQ(picture.transparentImage(), picture.image);
    EXPECT_EQ(picture.opaqueImage(), picture.image);
}

TEST_F(PictureTest, MetafilesLoadWithATransparentBackground)
{
    for (const char *name : {"emf_rect.emf", "wmf_placeable_rect.wmf"}) {
        const QString path = write(QLatin1String(name),
                                   readFileBytes(testDataPath(QStringLiteral("metafiles/") + QLatin1String(name))));
        const Picture picture = loadPicture(path);
        EXPECT_EQ(picture.kind, Picture::Kind::Metafile);
        EXPECT_EQ(picture.image.size(), QSize(96, 96));
        EXPECT_EQ(qAlpha(picture.image.pixel(90, 90)), 0);
        EXPECT_EQ(picture.image.pixel(20, 20), qRgb(255, 0, 0));
        EXPECT_EQ(picture.transparentImage(), picture.image);
        EXPECT_EQ(picture.opaqueImage(), picture.image);
    }
}

TEST_F(PictureTest, ExtensionDecidesAndIgnoresCase)
{
    const QByteArray bmp = indexedBmp(4);
    const QByteArray emf = readFileBytes(testDataPath(QStringLiteral("metafiles/emf_rect.emf")));
    EXPECT_EQ(loadPicture(write("UPPER.BMP", bmp)).kind, Picture::Kind::Bitmap);
    EXPECT_EQ(loadPicture(write("mixed.Ico",
                                icoFile(
                                    {32}, [](int, int, int) { return 1; }, [](int, int, int) { return false; })))
                  .kind,
              Picture::Kind::Icon);
    EXPECT_EQ(loadPicture(write("picture.EMF", emf)).kind, Picture::Kind::Metafile);
    EXPECT_EQ(loadPicture(write("picture.WmF",
                                readFileBytes(testDataPath(QStringLiteral("metafiles/wmf_objects.wmf")))))
                  .kind,
              Picture::Kind::Metafile);
    // A bitmap under another picture extension is damaged content for that kind.
    expectLoadFails(write("bitmap.emf", bmp));
    // The bytes that loaded as UPPER.BMP above must fail here, so the content is not used to
    // correct a wrong extension.
    expectLoadFails(write("bitmap.ico", bmp));
    expectLoadFails(write("metafile.bmp", emf));
}

TEST_F(PictureTest, FailuresNameTheFile)
{
    const QByteArray bmp = indexedBmp(8);
    const QByteArray wmf = readFileBytes(testDataPath(QStringLiteral("metafiles/wmf_fillmode.wmf")));
    // Extensions that are not picture kinds, even when the content is a good picture.
    expectLoadFails(write("picture.png", bmp));
    expectLoadFails(write("picture.gif", bmp));
    expectLoadFails(write("picture", bmp));
    // Only the last suffix counts, so a .bmp in the middle of the name does not help.
    expectLoadFails(write("picture.bmp.txt", bmp));
    // Missing files and folders.
    expectLoadFails(m_dir.filePath("missing.bmp"));
    expectLoadFails(m_dir.filePath("missing.wmf"));
    expectLoadFails(m_dir.path() + "/folder.bmp");
    // A folder that exists under a picture extension must fail like a missing file.
    QDir(m_dir.path()).mkdir("folder.ico");
    expectLoadFails(m_dir.filePath("folder.ico"));
    // Damaged content.
    expectLoadFails(write("empty.bmp", QByteArray()));
    expectLoadFails(write("garbage.bmp", QByteArray("BM this is not a bitmap")));
    // Forty bytes end inside the info header, which runs to byte 54.
    expectLoadFails(write("cut.bmp", bmp.left(40)));
    expectLoadFails(write("garbage.ico", QByteArray(64, '\x7F')));
    expectLoadFails(write("garbage.emf", QByteArray("EMF? no")));
    expectLoadFails(write("cut.wmf", wmf.left(wmf.size() - 8)));
    // A name with Japanese characters and a space must reach the message unaltered.
    expectLoadFails(write("名前 付き.wmf", QByteArray(10, '\0')));
}

TEST_F(PictureTest, BitmapCutShortInItsPixelsIsDamaged)
{
    // Qt would return the picture with the missing rows as whatever memory held before.
    const struct {
        const char *name;
        QByteArray bmp;
    } cases[] = {
        {"1bit", indexedBmp(1)},
        {"8bit", indexedBmp(8)},
        {"24bit", trueColourBmp(24)},
        {"24bitTopDown", trueColourBmp(24, true)},
        {"16bit565", trueColourBmp(16, false, true)},
        {"rle8", rleBmp(8)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Loading the whole file first shows that a later failure comes from the cut and not from
        // the encoder.
        EXPECT_NO_THROW(loadPicture(write(QStringLiteral("whole.bmp"), c.bmp)));
        // Two bytes are enough to count as damage. In the 1-bit, 8-bit and 5-6-5 files they are
        // only row padding, in the 24-bit ones a padding byte and one byte of the last pixel, and
        // in the run-length file the end-of-bitmap mark.
        const QString cut = write(QStringLiteral("cut.bmp"), c.bmp.left(c.bmp.size() - 2));
        try {
            loadPicture(cut);
            ADD_FAILURE() << "loaded";
        } catch (const AppError &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("壊れている"))) << e.message().toStdString();
        }
        // The preview reports the same damage by a null image instead of an exception.
        EXPECT_TRUE(picturePreview(cut, QSize(120, 120)).isNull());
    }
    // A header naming an offset beyond the file.
    QByteArray far = trueColourBmp(24);
    // Byte 10 is the low byte of the pixel offset. It changes from 54 to 255, while the file is
    // only 54 + 48 = 102 bytes long.
    far[10] = char(0xFF);
    expectLoadFails(write(QStringLiteral("far.bmp"), far));
}

// A bitmap of the given size with every pixel present (all zero bits).
static QByteArray blankBmp(int width, int height, int bits)
{
    // Widening to qsizetype before multiplying keeps the size arithmetic out of int range limits.
    // For 12000 pixels at 1 bit a row is 1500 bytes, so the file is about 18 MB although it
    // decodes to 576 MB.
    const qsizetype row = (qsizetype(width) * bits + 31) / 32 * 4;
    const QList<QRgb> colours = bits <= 8 ? QList<QRgb>{qRgb(0, 0, 0), qRgb(255, 255, 255)} : QList<QRgb>{};
    return bmpFile(infoHeader(width, height, bits, 0, int(colours.size()), quint32(row * height)) + palette(colours),
                   QByteArray(row * height, '\0'));
}

TEST_F(PictureTest, LargeBitmapsLoadOrAreRefusedAsTooLarge)
{
    // 5800 x 5800 decodes to 135 MB, more than Qt allows by default.
    const Picture large = loadPicture(write(QStringLiteral("large.bmp"), blankBmp(5800, 5800, 16)));
    EXPECT_EQ(large.image.size(), QSize(5800, 5800));
    // 12000 x 12000 would take 576 MB: refused, and the message says why.
    const QString huge = write(QStringLiteral("huge.bmp"), blankBmp(12000, 12000, 1));
    try {
        loadPicture(huge);
        ADD_FAILURE() << "loaded";
    } catch (const AppError &e) {
        EXPECT_TRUE(e.message().contains(huge)) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("大きすぎ"))) << e.message().toStdString();
    }
}

TEST_F(PictureTest, PreviewShowsMetafilesThroughOurRenderer)
{
    for (const char *name : {"emf_rect.emf", "wmf_placeable_rect.wmf"}) {
        SCOPED_TRACE(name);
        const QString path = write(QLatin1String(name),
                                   readFileBytes(testDataPath(QStringLiteral("metafiles/") + QLatin1String(name))));
        const QImage preview = picturePreview(path, QSize(48, 48));
        ASSERT_EQ(preview.size(), QSize(48, 48));
        // At half size, (10, 10) corresponds to (20, 20) in the 96 x 96 picture, which lies inside
        // the red rectangle.
        EXPECT_EQ(preview.pixel(10, 10), qRgb(255, 0, 0));
    }
    const QImage small = picturePreview(write(QStringLiteral("small.bmp"), indexedBmp(4)), QSize(120, 120));
    EXPECT_EQ(small.size(), QSize(kW, kH)); // not blown up
    EXPECT_TRUE(picturePreview(m_dir.filePath(QStringLiteral("missing.emf")), QSize(120, 120)).isNull());
}

// Needs no fixture, since the path does not have to exist; the message must hold both the Japanese
// wording and the path.
TEST(PictureFailure, MessageIsJapanese)
{
    try {
        loadPicture(QStringLiteral("/no/such/folder/picture.bmp"));
        FAIL();
    } catch (const AppError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("画像ファイル")));
        EXPECT_TRUE(e.message().contains(QStringLiteral("/no/such/folder/picture.bmp")));
    }
}
