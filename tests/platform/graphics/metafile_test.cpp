#include "platform/graphics/metafile/metafile.h"
#include "platform/graphics/metafile/players.h"

#include "support/testdata.h"

#include <gtest/gtest.h>

#include <QtEndian>

namespace {

QByteArray fixture(const char *name)
{
    return readFileBytes(testDataPath(QStringLiteral("metafiles/") + QLatin1String(name)));
}

constexpr QRgb kTransparent = 0;
constexpr QRgb kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF, kBlack = 0xFF000000;

struct Probe {
    int x, y;
    QRgb expected;
};

struct Case {
    const char *file;
    QSize size;
    std::vector<Probe> probes;
};

void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.file;
}

std::string describe(QRgb c)
{
    char text[16];
    std::snprintf(text, sizeof text, "#%08X", c);
    return text;
}

const Case kCases[] = {
    {"emf_rect.emf", {96, 96}, {{30, 30, kRed}, {12, 48, kRed}, {80, 80, kTransparent}, {5, 5, kTransparent}}},
    {"emf_ellipse.emf", {96, 96}, {{48, 48, kBlue}, {20, 20, kTransparent}, {76, 48, kBlue}, {90, 48, kTransparent}}},
    // Left: ALTERNATE leaves the inner square empty; right: WINDING fills it.
    {"emf_fillmode.emf", {192, 96}, {{48, 48, kTransparent}, {16, 48, kGreen}, {144, 48, kGreen}, {112, 48, kGreen}}},
    {"wmf_fillmode.wmf", {192, 96}, {{48, 48, kTransparent}, {16, 48, kGreen}, {144, 48, kGreen}, {112, 48, kGreen}}},
    {"emf_anisotropic.emf", {96, 96}, {{72, 24, kGreen}, {24, 24, kTransparent}, {72, 72, kTransparent}}},
    {"emf_himetric.emf", {96, 96}, {{24, 72, kBlue}, {24, 24, kTransparent}, {72, 72, kTransparent}}},
    {"emf_isotropic.emf", {96, 96}, {{48, 20, kRed}, {90, 40, kRed}, {48, 70, kTransparent}}},
    // Bottom-up 2 x 2 bitmap: blue, white above red, green.
    {"emf_stretchdibits.emf", {96, 96}, {{20, 20, kBlue}, {70, 20, kWhite}, {20, 70, kRed}, {70, 70, kGreen}}},
    {"wmf_stretchdib.wmf", {96, 96}, {{20, 20, kBlue}, {70, 20, kBlack}, {20, 70, kRed}, {70, 70, kGreen}}},
    {"emf_savedc.emf", {96, 96}, {{20, 20, kRed}, {70, 70, kTransparent}}},
    {"emf_clip.emf", {96, 96}, {{40, 60, kRed}, {20, 20, kTransparent}, {70, 60, kTransparent}, {5, 5, kRed}}},
    {"emf_path.emf", {96, 96}, {{48, 60, kGreen}, {12, 20, kTransparent}, {84, 20, kTransparent}}},
    {"emf_bezier16.emf", {96, 96}, {{8, 48, kRed}, {88, 48, kRed}, {48, 90, kTransparent}}},
    // A placeable header of 1440 units per inch: one inch is 96 pixels.
    {"wmf_placeable_rect.wmf", {96, 96}, {{20, 20, kRed}, {70, 70, kTransparent}}},
    // No placeable header: the window extent is the size.
    {"wmf_plain_ellipse.wmf", {200, 100}, {{100, 50, kBlue}, {3, 3, kTransparent}}},
    // Neither: the bounds of what is drawn.
    {"wmf_no_extent.wmf", {40, 20}, {{1, 1, kGreen}, {38, 18, kGreen}}},
    // Object 0 is deleted and its slot taken by the blue brush.
    {"wmf_objects.wmf", {96, 96}, {{48, 48, kBlue}}},
    {"wmf_clip_savedc.wmf", {96, 96}, {{20, 20, kRed}, {70, 20, kTransparent}, {70, 80, kRed}}},
};

} // namespace

class MetafileRender : public ::testing::TestWithParam<Case> {};

TEST_P(MetafileRender, DrawsTheExpectedPixels)
{
    const Case &c = GetParam();
    const QByteArray data = fixture(c.file);
    EXPECT_EQ(metafileNaturalSize(data), c.size);
    bool ok = false;
    const QImage image = renderMetafile(data, &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(image.size(), c.size);
    EXPECT_EQ(image.format(), QImage::Format_ARGB32_Premultiplied);
    for (const Probe &p : c.probes)
        EXPECT_EQ(describe(image.pixel(p.x, p.y)), describe(p.expected)) << c.file << " at " << p.x << "," << p.y;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, MetafileRender, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case> &info) {
                             std::string name = info.param.file;
                             for (char &ch : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             }
                             return name;
                         });

TEST(Metafile, TextIsDrawnInTheTextColour)
{
    for (const char *file : {"emf_text.emf", "wmf_text_cp932.wmf"}) {
        bool ok = false;
        const QImage image = renderMetafile(fixture(file), &ok);
        ASSERT_TRUE(ok) << file;
        int red = 0, other = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb c = image.pixel(x, y);
                if (qAlpha(c) == 0)
                    continue;
                if (qRed(c) > 0 && qGreen(c) == 0 && qBlue(c) == 0)
                    ++red;
                else
                    ++other;
            }
        }
        // Several kana of 40 pixels: hundreds of pixels, all of them red.
        EXPECT_GT(red, 300) << file;
        EXPECT_EQ(other, 0) << file;
    }
}

TEST(Metafile, RendersAtARequestedSize)
{
    bool ok = false;
    const QImage image = renderMetafile(fixture("emf_stretchdibits.emf"), &ok, QSize(300, 100));
    ASSERT_TRUE(ok);
    ASSERT_EQ(image.size(), QSize(300, 100));
    EXPECT_EQ(image.pixel(60, 20), kBlue);
    EXPECT_EQ(image.pixel(240, 20), kWhite);
    EXPECT_EQ(image.pixel(60, 80), kRed);
    EXPECT_EQ(image.pixel(240, 80), kGreen);
}

TEST(Metafile, HugePicturesAreFittedIntoTheSizeLimit)
{
    QByteArray data = fixture("emf_rect.emf");
    // Frame of 2,000,000 x 1,000,000 hundredths of a millimetre.
    qToLittleEndian<qint32>(2000000, data.data() + 32);
    qToLittleEndian<qint32>(1000000, data.data() + 36);
    EXPECT_EQ(metafileNaturalSize(data), QSize(kMaxMetafileSide, kMaxMetafileSide / 2));

    QByteArray wmf = fixture("wmf_placeable_rect.wmf");
    qToLittleEndian<quint16>(1, wmf.data() + 14); // one unit per inch: 1440 inches wide
    EXPECT_EQ(metafileNaturalSize(wmf), QSize(kMaxMetafileSide, kMaxMetafileSide));
}

TEST(Metafile, RejectsDataThatIsNotAnIntactMetafile)
{
    const QByteArray emf = fixture("emf_rect.emf");
    const QByteArray wmf = fixture("wmf_plain_ellipse.wmf");
    const QByteArray placeable = fixture("wmf_placeable_rect.wmf");
    QByteArray zeroSizedRecord = emf;
    qToLittleEndian<quint32>(0, zeroSizedRecord.data() + 88 + 4);
    QByteArray recordPastTheEnd = wmf;
    qToLittleEndian<quint32>(0x10000, recordPastTheEnd.data() + 18);
    QByteArray badHeaderSize = wmf;
    qToLittleEndian<quint16>(7, badHeaderSize.data() + 2);
    const QByteArray cases[] = {
        QByteArray(),
        QByteArray("not a metafile at all"),
        QByteArray(200, '\0'),
        emf.left(60),
        emf.left(emf.size() - 4), // shorter than its header says
        zeroSizedRecord,
        wmf.left(10),
        wmf.left(wmf.size() - 8), // cut inside the last drawing record
        placeable.left(30),
        recordPastTheEnd,
        badHeaderSize,
    };
    for (const QByteArray &data : cases) {
        bool ok = true;
        EXPECT_TRUE(renderMetafile(data, &ok).isNull());
        EXPECT_FALSE(ok) << data.size();
        EXPECT_FALSE(metafileNaturalSize(data).isValid());
    }
}

TEST(Metafile, TellsTheFormatFromTheHeader)
{
    EXPECT_EQ(metafileFormat(fixture("emf_rect.emf")), MetafileFormat::Emf);
    EXPECT_EQ(metafileFormat(fixture("wmf_placeable_rect.wmf")), MetafileFormat::PlaceableWmf);
    EXPECT_EQ(metafileFormat(fixture("wmf_plain_ellipse.wmf")), MetafileFormat::Wmf);
    EXPECT_EQ(metafileFormat(QByteArray("BM")), MetafileFormat::None);
}

namespace {
// An EMF of 96 x 96 pixels with the given records between header and end.
QByteArray emfWith(const QByteArray &records)
{
    QByteArray data = fixture("emf_rect.emf");
    const QByteArray header = data.left(88);
    const QByteArray eof = data.right(20);
    data = header + records + eof;
    qToLittleEndian<quint32>(quint32(data.size()), data.data() + 48);
    return data;
}

QByteArray record(quint32 type, std::initializer_list<qint32> values)
{
    QByteArray r(8 + 4 * int(values.size()), '\0');
    qToLittleEndian<quint32>(type, r.data());
    qToLittleEndian<quint32>(quint32(r.size()), r.data() + 4);
    int at = 8;
    for (qint32 v : values) {
        qToLittleEndian<qint32>(v, r.data() + at);
        at += 4;
    }
    return r;
}
} // namespace

TEST(Metafile, HostileCountsAndIndexesAreIgnored)
{
    QByteArray records;
    records += record(39, {1, 0, 0x0000FF, 0});             // red brush in slot 1
    records += record(37, {1});                             // select it
    records += record(37, {0x7FFFFFFF});                    // select far outside the table
    records += record(40, {-5});                            // delete outside the table
    records += record(39, {70000, 0, 0xFF0000, 0});         // create outside the table
    records += record(3, {0, 0, 10, 10, 0x40000000, 1, 2}); // polygon claiming 2^30 points
    records += record(8, {0, 0, 10, 10, 3, 4, 1, 1, 1});    // poly-polygon counts over the points
    records += record(34, {-100});                          // restore a state never saved
    records += record(9, {0, 0});                           // zero window extent
    records += record(43, {0, 0, 96, 96});                  // still draws with the red brush
    bool ok = false;
    const QImage image = renderMetafile(emfWith(records), &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(image.pixel(48, 48), kRed);
}

TEST(Metafile, DrawingStopsWhenTheWorkBudgetIsSpent)
{
    // Thousands of fills of the whole picture, then one in another colour: the budget ends the
    // playing long before the last one.
    QByteArray records = record(39, {1, 0, 0x0000FF, 0}) + record(37, {1}) + record(39, {2, 0, 0xFF0000, 0});
    for (int i = 0; i < 20000; ++i)
        records += record(43, {0, 0, 96, 96});
    records += record(37, {2}) + record(43, {0, 0, 96, 96});
    bool ok = false;
    const QImage image = renderMetafile(emfWith(records), &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(image.pixel(48, 48), kRed);
}

namespace {
bool near(QRgb got, QRgb want, int tolerance)
{
    return std::abs(qRed(got) - qRed(want)) <= tolerance && std::abs(qGreen(got) - qGreen(want)) <= tolerance
           && std::abs(qBlue(got) - qBlue(want)) <= tolerance && std::abs(qAlpha(got) - qAlpha(want)) <= tolerance;
}
constexpr QRgb kOrange = 0xFFFF8000, kDarkGreen = 0xFF00A000;
} // namespace

TEST(Metafile, EmfRecordsOfClipArt)
{
    bool ok = false;
    const QImage image = renderMetafile(fixture("emf_many.emf"), &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(image.size(), QSize(200, 150));
    EXPECT_EQ(qAlpha(image.pixel(32, 24)), 255); // hatched ellipse over an opaque background
    EXPECT_EQ(image.pixel(175, 20), kOrange);    // pie: the upper right quarter
    EXPECT_EQ(qAlpha(image.pixel(140, 45)), 0);  //      and not the lower left
    EXPECT_EQ(image.pixel(32, 80), kOrange);     // chord: the lower half
    EXPECT_EQ(qAlpha(image.pixel(32, 55)), 0);
    EXPECT_EQ(image.pixel(75, 60), kOrange);   // rounded rectangle
    EXPECT_EQ(image.pixel(100, 66), kRed);     // AngleArc over it, a dashed pen
    const QRgb pattern = image.pixel(20, 120); // 8 x 8 pattern brush
    EXPECT_TRUE(pattern == 0xFFFFFF00 || pattern == 0xFF000080) << describe(pattern);
    EXPECT_EQ(image.pixel(117, 123), kWhite);     // ETO_OPAQUE rectangle of the text
    EXPECT_EQ(image.pixel(140, 114), kDarkGreen); // AND mask, then OR picture:
    EXPECT_EQ(qAlpha(image.pixel(160, 114)), 0);  // where the mask is white nothing changes
    EXPECT_EQ(qAlpha(image.pixel(140, 134)), 0);
    EXPECT_EQ(image.pixel(160, 134), kDarkGreen);
    const QRgb blended = qUnpremultiply(image.pixel(186, 125)); // AlphaBlend
    EXPECT_TRUE(near(blended, 0x800000FF, 2)) << describe(blended);
    EXPECT_TRUE(near(image.pixel(45, 138), kRed, 8)) << describe(image.pixel(45, 138)); // gradient
    EXPECT_TRUE(near(image.pixel(122, 138), kBlue, 8)) << describe(image.pixel(122, 138));
    // SetPixelV; the frame of 200 pixels is 5292 hundredths of a millimetre, a little more.
    EXPECT_TRUE(near(image.pixel(198, 148), kRed, 8)) << describe(image.pixel(198, 148));
}

TEST(Metafile, WmfRecordsOfClipArt)
{
    bool ok = false;
    const QImage image = renderMetafile(fixture("wmf_many.wmf"), &ok);
    ASSERT_TRUE(ok);
    // The window extent of 400 x 300 is the size; ScaleWindowExt halves the window, so each
    // unit drawn is two pixels.
    ASSERT_EQ(image.size(), QSize(400, 300));
    EXPECT_EQ(qAlpha(image.pixel(64, 48)), 255); // cross-hatched ellipse
    EXPECT_EQ(image.pixel(350, 40), kOrange);    // pie
    EXPECT_EQ(qAlpha(image.pixel(280, 90)), 0);
    EXPECT_EQ(image.pixel(64, 160), kOrange); // chord
    EXPECT_EQ(qAlpha(image.pixel(64, 110)), 0);
    EXPECT_EQ(image.pixel(184, 140), kOrange); // rounded rectangle
    const QRgb pattern = image.pixel(40, 240);
    EXPECT_TRUE(pattern == 0xFFFFFF00 || pattern == 0xFF000080) << describe(pattern);
    EXPECT_EQ(image.pixel(234, 246), 0xFFC0FFC0); // ETO_OPAQUE in the background colour
    EXPECT_EQ(image.pixel(310, 258), kDarkGreen); // DIBSTRETCHBLT of a 2 x 2 bitmap
    EXPECT_EQ(image.pixel(330, 258), kWhite);
    EXPECT_EQ(qAlpha(image.pixel(160, 280)), 0); // excluded from the clip
    const QRgb patBlt = image.pixel(372, 290);
    EXPECT_TRUE(patBlt == 0xFFFFFF00 || patBlt == 0xFF000080) << describe(patBlt);
}

TEST(Metafile, PlaceableBoxGivenTheWrongWayRound)
{
    QByteArray data = fixture("wmf_placeable_rect.wmf");
    // Left, top, right, bottom = 1440, 1440, 0, 0 instead of 0, 0, 1440, 1440.
    qToLittleEndian<qint16>(1440, data.data() + 6);
    qToLittleEndian<qint16>(1440, data.data() + 8);
    qToLittleEndian<qint16>(0, data.data() + 10);
    qToLittleEndian<qint16>(0, data.data() + 12);
    bool ok = false;
    const QImage image = renderMetafile(data, &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(image.size(), QSize(96, 96));
    EXPECT_EQ(image.pixel(20, 20), kRed);
    EXPECT_EQ(qAlpha(image.pixel(70, 70)), 0);
}

namespace {
QByteArray wmfRecord(quint16 function, std::initializer_list<qint16> params)
{
    QByteArray r(6 + 2 * int(params.size()), '\0');
    qToLittleEndian<quint32>(quint32(r.size() / 2), r.data());
    qToLittleEndian<quint16>(function, r.data() + 4);
    int at = 6;
    for (qint16 v : params) {
        qToLittleEndian<qint16>(v, r.data() + at);
        at += 2;
    }
    return r;
}

// A WMF of 96 x 96 units, without the placeable header, with the given records.
QByteArray wmfWith(const QByteArray &records)
{
    QByteArray body = wmfRecord(0x020B, {0, 0}) + wmfRecord(0x020C, {96, 96}) + records + wmfRecord(0, {});
    QByteArray header(18, '\0');
    qToLittleEndian<quint16>(1, header.data());
    qToLittleEndian<quint16>(9, header.data() + 2);
    qToLittleEndian<quint16>(0x0300, header.data() + 4);
    qToLittleEndian<quint32>(quint32((header.size() + body.size()) / 2), header.data() + 6);
    return header + body;
}

// A record of the given type holding size bytes, zero after its type and size.
QByteArray cutRecord(bool emf, quint32 type, qint64 size)
{
    QByteArray r(int(size), '\0');
    if (emf) {
        qToLittleEndian<quint32>(type, r.data());
        qToLittleEndian<quint32>(quint32(size), r.data() + 4);
    } else {
        qToLittleEndian<quint32>(quint32(size / 2), r.data());
        qToLittleEndian<quint16>(quint16(type), r.data() + 4);
    }
    return r;
}
} // namespace

// Every record type a player acts on, one word short of the fields it reads, is skipped: a red
// brush made before it is still there to be selected after it, and the picture is drawn exactly
// as without the record. Zeros read past a record's end would, for one, delete object 0.
TEST(Metafile, RecordsShorterThanTheirFixedFieldsAreSkipped)
{
    struct Player {
        const char *name;
        bool emf;
        std::vector<metafile_detail::RecordRule> rules;
        qint64 headerSize, word;
        QByteArray before, after;
        QByteArray (*file)(const QByteArray &records);
    };
    const Player players[] = {
        {"EMF", true, metafile_detail::emfRecordRules(), 8, 4, record(39, {0, 0, 0x0000FF, 0}),
         record(37, {0}) + record(43, {10, 10, 60, 60}), emfWith},
        {"WMF", false, metafile_detail::wmfRecordRules(), 6, 2, wmfRecord(0x02FC, {0, 0x00FF, 0, 0}),
         wmfRecord(0x012D, {0}) + wmfRecord(0x041B, {60, 60, 10, 10}), wmfWith},
    };
    for (const Player &player : players) {
        bool ok = false;
        const QImage expected = renderMetafile(player.file(player.before + player.after), &ok);
        ASSERT_TRUE(ok) << player.name;
        ASSERT_EQ(expected.pixel(30, 30), kRed) << player.name;
        int tried = 0;
        for (const metafile_detail::RecordRule &rule : player.rules) {
            if (rule.minSize <= player.headerSize)
                continue; // nothing shorter is a record at all
            const QByteArray cut = cutRecord(player.emf, rule.type, rule.minSize - player.word);
            const QImage image = renderMetafile(player.file(player.before + cut + player.after), &ok);
            ASSERT_TRUE(ok) << player.name << " record " << rule.type;
            EXPECT_EQ(image, expected) << player.name << " record " << rule.type;
            ++tried;
        }
        EXPECT_GT(tried, 30) << player.name;
    }
}

// An object record too short to read still takes its slot, so later objects keep their indexes.
TEST(Metafile, AWmfObjectTooShortToReadKeepsItsSlot)
{
    const QByteArray records = cutRecord(false, 0x02FA, 10) // a pen cut short: slot 0
                               + wmfRecord(0x02FC, {0, 0x00FF, 0, 0}) + wmfRecord(0x012D, {1}) // red brush in slot 1
                               + wmfRecord(0x041B, {60, 60, 10, 10});
    bool ok = false;
    const QImage image = renderMetafile(wmfWith(records), &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(image.pixel(30, 30), kRed);
}
