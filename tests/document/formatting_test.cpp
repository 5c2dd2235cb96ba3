/*
 * Checks three separate helpers: reading a size from typed text, switching one bit of a style
 * value, and sorting font face names.
 */
#include "document/formatting.h"

#include <gtest/gtest.h>

using formatting::SizeRequest;

TEST(Formatting, SizeBoxIsReadByItsLeadingNumber)
{
    using Kind = SizeRequest::Kind;
    // Only the leading number counts, so "+7pt" gives 7. Zero or no number is ignored with size 0;
    // other values outside 1 to 1638 are OutOfRange and carry the nearest limit, even when they
    // are too long for a 32-bit int.
    struct Case {
        const char *text;
        Kind kind;
        int size;
    } cases[] = {
        {"", Kind::Ignore, 0},
        {"-", Kind::Ignore, 0},
        {"abc", Kind::Ignore, 0},
        {"0", Kind::Ignore, 0},
        {"  0012", Kind::Apply, 12},
        {"+7pt", Kind::Apply, 7},
        {"1", Kind::Apply, 1},
        {"1638", Kind::Apply, 1638},
        {"1639", Kind::OutOfRange, 1638},
        {"2000", Kind::OutOfRange, 1638},
        {"-5", Kind::OutOfRange, 1},
        {"-0", Kind::Ignore, 0},
        {"99999999999", Kind::OutOfRange, 1638},
        {"-99999999999", Kind::OutOfRange, 1},
        {"12 34", Kind::Apply, 12},
    };
    for (const Case &c : cases) {
        const SizeRequest r = formatting::readSizeBox(QString::fromLatin1(c.text));
        EXPECT_EQ(r.kind, c.kind) << c.text;
        EXPECT_EQ(r.size, c.size) << c.text;
    }
}

TEST(Formatting, StyleMembersAreAddedAndRemovedAlone)
{
    static_assert(formatting::withStyleMember(0, 2, true) == 2);
    // Clearing bit 2 of 15 gives 13; the next two lines show that setting a set bit or clearing a
    // clear one changes nothing.
    static_assert(formatting::withStyleMember(15, 2, false) == 13);
    static_assert(formatting::withStyleMember(5, 1, true) == 5);
    static_assert(formatting::withStyleMember(8, 4, false) == 8);
}

TEST(Formatting, FaceNamesAreSortedWithTheirDuplicates)
{
    const QStringList reported = {QStringLiteral("ＭＳ 明朝"), QStringLiteral("b"),     QStringLiteral("Arial"),
                                  QStringLiteral("B"),         QStringLiteral("arial"), QStringLiteral("Arial"),
                                  QStringLiteral("IPAGothic")};
    // Case is ignored in the order, and names equal but for case stay as they were reported: b
    // before B, and arial between the two Arial entries.
    const QStringList expected = {QStringLiteral("Arial"),    QStringLiteral("arial"), QStringLiteral("Arial"),
                                  QStringLiteral("b"),        QStringLiteral("B"),     QStringLiteral("IPAGothic"),
                                  QStringLiteral("ＭＳ 明朝")};
    EXPECT_EQ(formatting::sortedFaceNames(reported), expected);
    EXPECT_TRUE(formatting::sortedFaceNames({}).isEmpty());
}
