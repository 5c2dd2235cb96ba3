/*
 * Holds the images in the source tree to fixed rules of depth, size, colours and transparency. The
 * stored form is checked through QImageReader or the raw bytes, and the form a user sees through
 * loadPicture(). The last two tests run the Python generators into a temporary folder and compare
 * the output byte for byte with the committed files, so a change to an image or to its generator
 * needs the matching change on the other side.
 */
#include "platform/graphics/picture.h"

#include "support/testdata.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>

#include <set>

namespace {

QString sourcePath(const QString &relative)
{
    return QStringLiteral(QUILLORA_SOURCE_DIR "/") + relative;
}

// The picture exactly as stored: a 16-colour bitmap reads as an 8-bit indexed image with a
// table of 16 colours.
void expectSixteenColours(const QString &path)
{
    QImageReader reader(path);
    const QImage raw = reader.read();
    ASSERT_FALSE(raw.isNull()) << path.toStdString();
    EXPECT_EQ(raw.format(), QImage::Format_Indexed8) << path.toStdString();
    EXPECT_EQ(raw.colorCount(), 16) << path.toStdString();
    // The decoded image cannot tell 4 bits per pixel from 8, as both come out as Indexed8. So the
    // depth is taken from the file: 14 bytes of file header, then 14 bytes into the info header,
    // which is byte 28.
    const QByteArray bytes = readFileBytes(path);
    EXPECT_EQ(qFromLittleEndian<quint16>(bytes.constData() + 14 + 14), 4) << "bits per pixel";
}

// Gathers the colours that pixels really use: pixel() resolves an index to its QRgb, and table
// entries without a pixel do not count. So a table of 16 and a set of four can both hold for one
// picture.
std::set<QRgb> coloursOf(const QImage &image)
{
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            colours.insert(image.pixel(x, y));
    }
    return colours;
}

constexpr QRgb kBlack = 0xFF000000, kWhite = 0xFFFFFFFF, kRed = 0xFFFF0000, kGreen = 0xFF008000;

} // namespace

TEST(Resources, BuiltInPicturesAreSixteenColourCardsOnBlack)
{
    for (int n = 1; n <= 7; ++n) {
        const QString path = sourcePath(QStringLiteral("resources/pictures/builtin%1.bmp").arg(n));
        SCOPED_TRACE(path.toStdString());
        expectSixteenColours(path);
        const Picture picture = loadPicture(path);
        ASSERT_EQ(picture.image.size(), QSize(46, 46));
        EXPECT_EQ(picture.image.pixel(0, 45), kBlack);
        const std::set<QRgb> colours = coloursOf(picture.image);
        // An exact match: a stray fifth colour fails as much as a missing one. The outer brackets
        // keep the commas of the list from splitting the macro's arguments.
        EXPECT_EQ(colours, (std::set<QRgb>{kBlack, kWhite, kRed, kGreen}));
        // Drawn transparently only the card remains, its centre included.
        const QImage transparent = picture.transparentImage();
        EXPECT_EQ(qAlpha(transparent.pixel(0, 45)), 0);
        EXPECT_EQ(qAlpha(transparent.pixel(0, 0)), 0);
        EXPECT_EQ(qAlpha(transparent.pixel(23, 23)), 255);
    }
}

TEST(Resources, TurnNarrowsTheCard)
{
    // Measures along the middle row, 23 of 46, from the first to the last pixel that is not black,
    // so black inside the card does not shorten it. Columns 10 to 35 give 35 - 10 + 1 = 26. A row
    // that is black throughout leaves left at 46 and right at -1; the result is then -46 and the
    // last check below fails.
    auto cardWidth = [](int n) {
        const QImage image = loadPicture(sourcePath(QStringLiteral("resources/pictures/builtin%1.bmp").arg(n))).image;
        int left = image.width(), right = -1;
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, 23) != kBlack) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
        return right - left + 1;
    };
    EXPECT_GT(cardWidth(1), cardWidth(5));
    EXPECT_GT(cardWidth(5), cardWidth(6));
    EXPECT_GT(cardWidth(6), cardWidth(7));
    EXPECT_GT(cardWidth(7), 0);
}

TEST(Resources, IconIsSixteenColoursWithAMask)
{
    const QString path = sourcePath(QStringLiteral("resources/icon.ico"));
    const QByteArray bytes = readFileBytes(path);
    ASSERT_GE(bytes.size(), 6 + 16 + 40);
    EXPECT_EQ(qFromLittleEndian<quint16>(bytes.constData() + 4), 1) << "one image";
    EXPECT_EQ(quint8(bytes[6]), 32);
    EXPECT_EQ(quint8(bytes[7]), 32);
    EXPECT_EQ(quint8(bytes[8]), 16) << "colours";
    // The entry starts at byte 6 and keeps its bit count 6 bytes in, so this reads bytes 12 and
    // 13.
    EXPECT_EQ(qFromLittleEndian<quint16>(bytes.constData() + 6 + 6), 4) << "bits per pixel";
    const Picture picture = loadPicture(path);
    ASSERT_EQ(picture.image.size(), QSize(32, 32));
    // The 1024 pixels fall into two groups, fully transparent ones and the rest. Both need a fair
    // share, which catches a mask that is ignored or that hides the whole icon.
    int clear = 0, solid = 0;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x)
            (qAlpha(picture.image.pixel(x, y)) == 0 ? clear : solid) += 1;
    }
    EXPECT_GT(clear, 100);
    EXPECT_GT(solid, 300);
}

TEST(Resources, ToolbarGlyphs)
{
    struct Glyph {
        const char *name;
        QRgb ground;
    };
    for (const Glyph &g :
         {Glyph{"bold", kWhite}, Glyph{"italic", kWhite}, Glyph{"underline", kWhite}, Glyph{"color", kWhite}}) {
        const QString path = sourcePath(QStringLiteral("resources/glyphs/%1.bmp").arg(QLatin1String(g.name)));
        SCOPED_TRACE(path.toStdString());
        expectSixteenColours(path);
        const QImage image = loadPicture(path).image;
        ASSERT_EQ(image.size(), QSize(20, 20));
        EXPECT_EQ(image.pixel(0, 19), g.ground);
        const std::set<QRgb> colours = coloursOf(image);
        EXPECT_TRUE(colours.count(kBlack));
        EXPECT_EQ(colours.count(kRed), std::string(g.name) == "color" ? 1u : 0u);
    }
}

TEST(Resources, ResourceFileListsEveryPicture)
{
    const QString qrc = QString::fromUtf8(readFileBytes(sourcePath(QStringLiteral("resources/resources.qrc"))));
    QStringList expected = {QStringLiteral("icon.ico")};
    for (int n = 1; n <= 7; ++n)
        expected << QStringLiteral("pictures/builtin%1.bmp").arg(n);
    for (const char *g : {"bold", "italic", "underline", "color"})
        expected << QStringLiteral("glyphs/%1.bmp").arg(QLatin1String(g));
    for (const QString &file : expected) {
        EXPECT_TRUE(qrc.contains(QStringLiteral("<file>%1</file>").arg(file))) << file.toStdString();
        EXPECT_TRUE(QFile::exists(sourcePath(QStringLiteral("resources/") + file))) << file.toStdString();
    }
}

namespace {
// Runs a generator into a fresh folder and compares every file it writes with the committed copy.
void expectGeneratorReproduces(const QString &script, const QString &committedFolder)
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        GTEST_SKIP() << "python3 is not installed";
    QTemporaryDir out;
    QProcess process;
    process.start(python, {sourcePath(script), QStringLiteral("--out"), out.path()});
    ASSERT_TRUE(process.waitForFinished(120000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    int compared = 0;
    QDirIterator it(out.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString generated = it.next();
        // mid() drops the temporary folder but keeps the slash after it:
        // /tmp/x/pictures/builtin1.bmp becomes /pictures/builtin1.bmp. So committedFolder must be
        // a full path without a slash at its end, while script is relative to the source folder.
        const QString committed = committedFolder + generated.mid(out.path().size());
        EXPECT_EQ(readFileBytes(generated), readFileBytes(committed)) << committed.toStdString();
        ++compared;
    }
    // A generator that writes nothing would otherwise pass, the loop having compared nothing.
    EXPECT_GT(compared, 0);
}
} // namespace

TEST(Resources, CommittedPicturesAreWhatTheGeneratorMakes)
{
    expectGeneratorReproduces(QStringLiteral("tools/make_resources.py"), sourcePath(QStringLiteral("resources")));
}

TEST(Resources, CommittedMetafileFixturesAreWhatTheGeneratorMakes)
{
    expectGeneratorReproduces(QStringLiteral("tools/make_metafile_fixtures.py"),
                              sourcePath(QStringLiteral("tests/data/metafiles")));
}
