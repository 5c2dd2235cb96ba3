/*
 * Checks the conversions between Qt strings and CP932 bytes, the encoding chosen for writing, and
 * the helpers that split paths and read numbers. Loss shows in different ways: a flag and '?' when
 * encoding, U+FFFD when decoding. The path and number tests run each table row through several
 * functions, so that their answers to one input can be compared.
 */
#include "platform/codec.h"
#include "platform/numbers.h"
#include "platform/errors.h"
#include "platform/textutil.h"

#include <gtest/gtest.h>

TEST(Codec, RoundTripsJapaneseAndKnowsWindowsExtensions)
{
    const QString text = QStringLiteral("ぱるもん\u3000Quillora ｱｲｳ ①～表ソ");
    bool ok = false;
    const QByteArray bytes = codec::toCp932(text, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(codec::fromCp932(bytes), text);
    // ソ and 表 end in 0x5C, the byte of '\'.
    EXPECT_EQ(codec::toCp932(QStringLiteral("ソ表")), QByteArray("\x83\x5C\x95\x5C"));
    // CP932 pairs these bytes with the full-width tilde U+FF5E, where other Shift_JIS tables have
    // the wave dash U+301C.
    EXPECT_EQ(codec::toCp932(QStringLiteral("～")), QByteArray("\x81\x60"));
    EXPECT_EQ(codec::toCp932(QStringLiteral("ｱ")), QByteArray("\xB1"));
}

TEST(Codec, CharactersOutsideCp932AreReportedAndCountTwo)
{
    const QString text = QStringLiteral("a𠮷😀b");
    // Starts as true, so that the false below can only come from the call.
    bool ok = true;
    // Both characters are surrogate pairs in UTF-16; each gives one '?', not one per code unit.
    EXPECT_EQ(codec::toCp932(text, &ok), QByteArray("a??b"));
    EXPECT_FALSE(ok);
    EXPECT_FALSE(codec::cp932CanHold(text));
    // 1 + 2 + 2 + 1: a character that CP932 lacks counts two, although toCp932() writes a single
    // '?' for it. The length is therefore not the size of the lossy bytes.
    EXPECT_EQ(codec::cp932Length(text), 6);
    EXPECT_EQ(codec::cp932Length(QStringLiteral("ぱるもん\u3000Quillora")), 18);
    // Two full-width letters are 4, the plain blank 1 and four katakana 8.
    EXPECT_EQ(codec::cp932Length(QStringLiteral("ＭＳ ゴシック")), 13);
    EXPECT_EQ(codec::cp932Length(QStringLiteral("ｱｲ")), 2);
}

TEST(Codec, WriteEncodingFallsBackToUtf8WithBom)
{
    EXPECT_EQ(codec::chooseWriteEncoding(QStringLiteral("表ソ")), codec::TextEncoding::Cp932);
    EXPECT_EQ(codec::chooseWriteEncoding(QStringLiteral("𠮷")), codec::TextEncoding::Utf8Bom);
    const QByteArray utf8 = codec::encodeForWrite(QStringLiteral("x😀"));
    EXPECT_TRUE(codec::hasUtf8Bom(utf8));
    EXPECT_EQ(codec::decodeText(utf8), QStringLiteral("x😀"));
}

TEST(Codec, DecodeTextDetectsUtf8AndCp932)
{
    EXPECT_EQ(codec::decodeText(QByteArray("\x95\x5C\x83\x5C")), QStringLiteral("表ソ"));
    EXPECT_EQ(codec::decodeText(QStringLiteral("表ソ").toUtf8()), QStringLiteral("表ソ"));
    EXPECT_EQ(codec::decodeText(QByteArray("plain")), QStringLiteral("plain"));
    // A broken trail byte is replaced, not dropped.
    EXPECT_EQ(codec::fromCp932(QByteArray("a\x81")), QStringLiteral("a\uFFFD"));
}

TEST(Codec, TruncateNeverSplitsACharacter)
{
    // a and あ take 3 bytes; い would make 5, so the result stays one byte under the limit.
    EXPECT_EQ(codec::cp932Truncate(QStringLiteral("aあい"), 4), QStringLiteral("aあ"));
    EXPECT_EQ(codec::cp932Truncate(QStringLiteral("a𠮷"), 2), QStringLiteral("a"));
    EXPECT_EQ(codec::cp932Truncate(QStringLiteral("abc"), 8), QStringLiteral("abc"));
}

TEST(TextUtil, PathPartsWithAllThreeDelimiters)
{
    struct Case { const char16_t *path, *name, *qls; };
    // Slash, backslash and colon all end a folder part. A dot before the last of them is no
    // extension, so memo in 文書.old gets .qls appended and the folder keeps its name.
    const Case cases[] = {
        {u"C:\\文書\\手紙.rtf", u"手紙.rtf", u"C:\\文書\\手紙.qls"},
        {u"C:\\文書.old\\memo", u"memo", u"C:\\文書.old\\memo.qls"},
        {u"/home/u/表.txt", u"表.txt", u"/home/u/表.qls"},
        {u"/home/u.d/ソ", u"ソ", u"/home/u.d/ソ.qls"},
        {u"a:b.c", u"b.c", u"a:b.qls"},
        {u"無題", u"無題", u"無題.qls"},
    };
    for (const Case &c : cases) {
        const QString path = QString::fromUtf16(c.path);
        EXPECT_EQ(textutil::fileNamePart(path), QString::fromUtf16(c.name)) << path.toStdString();
        EXPECT_EQ(textutil::replaceExtension(path, QStringLiteral(".qls")), QString::fromUtf16(c.qls)) << path.toStdString();
    }
    EXPECT_EQ(textutil::lowerAscii(QStringLiteral("ABC.RTF ＡＢ Ä")), QStringLiteral("abc.rtf ＡＢ Ä"));
}

TEST(Numbers, ConversionsOnATableOfInputs)
{
    struct Case { const char *text; int leading, whole; bool strictThrows; };
    // leadingNumber() stops at the first character that does not fit, so " 12abc" gives 12, and it
    // clamps 99999999999 to the largest int. wholeNumber() needs the entire text and gives 0
    // otherwise, but also reads hex after $ or 0x. strictNumber() agrees with it and throws where
    // the text is no number.
    const Case cases[] = {
        {" 12abc", 12, 0, true}, {"-5", -5, -5, false}, {"$1F", 0, 31, false}, {"0x10", 0, 16, false},
        {"abc", 0, 0, true},     {"", 0, 0, true},      {" 42 ", 42, 42, false}, {"+7", 7, 7, false},
        {"99999999999", 2147483647, 0, true},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromLatin1(c.text);
        EXPECT_EQ(numbers::leadingNumber(text), c.leading) << c.text;
        EXPECT_EQ(numbers::wholeNumber(text), c.whole) << c.text;
        if (c.strictThrows) {
            try {
                numbers::strictNumber(text);
                // Reached only when nothing was thrown; without it a missing exception would pass
                // unnoticed.
                ADD_FAILURE() << c.text;
            } catch (const AppError &e) {
                EXPECT_TRUE(e.message().contains(text)) << c.text;
            }
        } else {
            EXPECT_EQ(numbers::strictNumber(text), c.whole) << c.text;
        }
    }
}
