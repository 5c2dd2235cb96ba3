/*
 * Pins down how text is turned into bytes and back, with two smaller groups for path and number
 * helpers. The codec tests mostly go in a circle: decodeText guesses the charset and fills a
 * TextEncoding, and encodeText given that same object must return the original bytes. The object
 * therefore carries more than a charset: a byte order mark, an odd last byte and the codes the
 * file used for characters that have two. Bytes that do not decode travel through the text as
 * private-use placeholders. The tests share no state, so their order does not matter.
 */
#include "platform/base/errors.h"
#include "platform/base/numbers.h"
#include "platform/base/textutil.h"
#include "platform/encoding/codec.h"

#include <gtest/gtest.h>

TEST(Codec, RoundTripsJapaneseAndKnowsWindowsExtensions)
{
    const QString text = QStringLiteral("ぱるもん\u3000Quillora ｱｲｳ ①～表ソ");
    // Starts false so that a call which leaves ok alone fails the next check; the test below
    // starts from true for the same reason.
    bool ok = false;
    const QByteArray bytes = codec::toCp932(text, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(codec::fromCp932(bytes), text);
    // ソ and 表 end in 0x5C, the byte of '\'.
    EXPECT_EQ(codec::toCp932(QStringLiteral("ソ表")), QByteArray("\x83\x5C\x95\x5C"));
    // CP932 pairs 81 60 with the fullwidth tilde U+FF5E, where other Shift_JIS tables have the
    // wave dash U+301C.
    EXPECT_EQ(codec::toCp932(QStringLiteral("～")), QByteArray("\x81\x60"));
    EXPECT_EQ(codec::toCp932(QStringLiteral("ｱ")), QByteArray("\xB1"));
}

TEST(Codec, CharactersOutsideCp932AreReportedAndCountTwo)
{
    const QString text = QStringLiteral("a𠮷😀b");
    bool ok = true;
    // The replacement is one ? per character, although 𠮷 and 😀 each take a surrogate pair in the
    // QString and count two in cp932Length: 1 + 2 + 2 + 1 = 6. The length of such a text is thus
    // not the size of its bytes.
    EXPECT_EQ(codec::toCp932(text, &ok), QByteArray("a??b"));
    EXPECT_FALSE(ok);
    EXPECT_FALSE(codec::cp932CanHold(text));
    EXPECT_EQ(codec::cp932Length(text), 6);
    // The 4 hiragana and the ideographic space take two each, the 8 letters one: 10 + 8 = 18.
    // Half-width katakana, further down, take one.
    EXPECT_EQ(codec::cp932Length(QStringLiteral("ぱるもん\u3000Quillora")), 18);
    EXPECT_EQ(codec::cp932Length(QStringLiteral("ＭＳ ゴシック")), 13);
    EXPECT_EQ(codec::cp932Length(QStringLiteral("ｱｲ")), 2);
}

TEST(Codec, WriteEncodingFallsBackToUtf8WithBom)
{
    EXPECT_EQ(codec::chooseWriteEncoding(QStringLiteral("表ソ")), codec::kNewTextEncoding);
    EXPECT_EQ(codec::chooseWriteEncoding(QStringLiteral("𠮷")), codec::kFallbackEncoding);
    const QByteArray utf8 = codec::encodeForWrite(QStringLiteral("x😀"));
    EXPECT_TRUE(codec::hasUtf8Bom(utf8));
    EXPECT_EQ(codec::decodeText(utf8), QStringLiteral("x😀"));
}

TEST(Codec, DecodeTextDetectsUtf8AndCp932)
{
    EXPECT_EQ(codec::decodeText(QByteArray("\x95\x5C\x83\x5C")), QStringLiteral("表ソ"));
    EXPECT_EQ(codec::decodeText(QStringLiteral("表ソ").toUtf8()), QStringLiteral("表ソ"));
    EXPECT_EQ(codec::decodeText(QByteArray("plain")), QStringLiteral("plain"));
    // A byte that does not decode is kept as its placeholder, or shown as U+FFFD.
    EXPECT_EQ(codec::fromCp932(QByteArray("a\x81")), QStringLiteral("a\uF781"));
    // A placeholder is U+F700 plus the byte, so 81 becomes U+F781 and can be turned back. Replace
    // loses the byte, so its result cannot give the file's bytes back.
    EXPECT_EQ(codec::fromCp932(QByteArray("a\x81"), codec::Undecodable::Replace), QStringLiteral("a\uFFFD"));
}

TEST(Codec, DecodeTextTellsTheEncodingItFound)
{
    using E = codec::TextEncoding;
    // The UTF-16 rows pass a length because their zero bytes would end a C string early. In the
    // first of them 68 88 is the unit 8868, 表, and 3D D8 00 DE the pair D83D DE00, 😀. Plain ASCII
    // is reported as CP932, and a mark before bytes that are not UTF-8 is noted without deciding
    // the charset.
    const struct {
        const char *name;
        QByteArray bytes;
        QString text;
        E encoding;
    } cases[] = {
        {"Shift_JIS", "\x95\x5C\x83\x5C", u"表ソ"_qs, {E::Cp932, false}},
        {"ASCII", "plain", u"plain"_qs, {E::Cp932, false}},
        {"UTF-8", "\xE8\xA1\xA8 \xC3\xA9", u"表 é"_qs, {E::Utf8, false}},
        {"UTF-8 with BOM", "\xEF\xBB\xBF\xE8\xA1\xA8", u"表"_qs, {E::Utf8, true}},
        {"BOM before Shift_JIS", "\xEF\xBB\xBF\x95\x5C", u"表"_qs, {E::Cp932, true}},
        {"UTF-16LE", QByteArray("\xFF\xFE\x68\x88\x3D\xD8\x00\xDE", 8), u"表😀"_qs, {E::Utf16Le, true}},
        {"UTF-16BE", QByteArray("\xFE\xFF\x88\x68\x00\x0A\x00\x62", 8), u"表\nb"_qs, {E::Utf16Be, true}},
        // Half-width katakana that happen to pair up as UTF-8 ("ý OK") in a short file.
        {"ﾃｽ OK", "\xC3\xBD OK", u"ﾃｽ OK"_qs, {E::Cp932, false}},
        {"ﾃｽ ﾃｽ ﾃｽ ﾃｽ", "\xC3\xBD \xC3\xBD \xC3\xBD \xC3\xBD", u"ﾃｽ ﾃｽ ﾃｽ ﾃｽ"_qs, {E::Cp932, false}},
        // Longer, or with bytes no katakana has, it is UTF-8.
        {"five accents", "\xC3\xA9t\xC3\xA9 \xC3\xA9t\xC3\xA9 \xC3\xA9", u"été été é"_qs, {E::Utf8, false}},
        {"à", "\xC3\xA0 OK", u"à OK"_qs, {E::Utf8, false}},
        // Accents inside Latin words are never katakana, however few.
        {"résumé", "r\xC3\xA9sum\xC3\xA9", u"résumé"_qs, {E::Utf8, false}},
        {"café", "Hello caf\xC3\xA9", u"Hello café"_qs, {E::Utf8, false}},
        {"EUC-JP, not valid CP932", "\xC6\xFC\xCB\xDC\xB8\xEC\xA4\xCE\n", u"日本語の\n"_qs, {E::EucJpMs, false}},
        {"EUC-JP hiragana, CP932 would be all katakana",
         "\xA4\xA2\xA4\xA4\xA4\xA6\xA4\xA8\xA4\xAA",
         u"あいうえお"_qs,
         {E::EucJpMs, false}},
        {"ISO-2022-JP", "\x1B$BF|K\\8l\x1B(B\r\n", u"日本語\r\n"_qs, {E::Iso2022Jp, false}},
        {"UTF-16LE without a mark", QByteArray("h\0i\0\x68\x88\n\0", 8), u"hi表\n"_qs, {E::Utf16Le, false}},
        {"UTF-16BE without a mark", QByteArray("\0h\0i\x88\x68", 6), u"hi表"_qs, {E::Utf16Be, false}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Only the last row expects this starting value, so in the others a decodeText that leaves
        // found untouched is caught.
        codec::TextEncoding found{E::Utf16Be, false};
        EXPECT_EQ(codec::decodeText(c.bytes, &found), c.text);
        EXPECT_EQ(found.charset, c.encoding.charset);
        EXPECT_EQ(found.byteOrderMark, c.encoding.byteOrderMark);
    }
}

TEST(Codec, TextWrittenBackInItsEncodingKeepsEveryByte)
{
    // The rows with two marks, a lone surrogate or an odd last byte hold what a plain decode and
    // encode could drop or replace. In the private-use row 41 F7 is the character U+F741, which
    // must come back as two bytes and not be taken for a kept byte 41.
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"Shift_JIS", "\x93\xfa\x96\x7b\x8c\xea \xb6\xc0\r\n\x95\x5C"},
        {"bytes that are not CP932", "a\x80 b\xA0 c\xFD\xFE\xFF d\x85\x40 e\x81"},
        {"a lead byte cut off at the end", "\x93\xfa\x96"},
        {"UTF-8", "\xE8\xA1\xA8 \xC3\xA9 \xF0\x9F\x98\x80 \xC2\xA0"},
        {"UTF-8 with BOM", "\xEF\xBB\xBF\xE8\xA1\xA8\r\n"},
        {"UTF-8 with two marks", "\xEF\xBB\xBF\xEF\xBB\xBF\xE8\xA1\xA8"},
        {"BOM before Shift_JIS", "\xEF\xBB\xBF\x95\x5C\x80"},
        {"UTF-16LE", QByteArray("\xFF\xFE\x68\x88\x3D\xD8\x00\xDE\x0D\x00\x0A\x00", 12)},
        {"UTF-16BE", QByteArray("\xFE\xFF\x88\x68\x00\x62", 6)},
        {"UTF-16 with a lone surrogate and an odd byte", QByteArray("\xFF\xFE\x00\xD8\x41\x00\x42", 7)},
        {"UTF-16 ending in a private-use character", QByteArray("\xFF\xFE\x41\xF7", 4)},
        {"ﾃｽ OK", "\xC3\xBD OK"},
        {"EUC-JP", "\xC6\xFC\xCB\xDC\xB8\xEC\r\n\xA4\xA2"},
        {"ISO-2022-JP", "\x1B$BF|K\\8l\x1B(B\n\x1B$BFs9TL\\\x1B(B\n"},
        {"UTF-16LE without a mark", QByteArray("a\0\r\0\n\0\x68\x88", 8)},
        {"characters with two codes, each in the file's own", "\xEE\xEF\xED\x40\xFA\x58 \xEE\xEF"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        codec::TextEncoding found;
        const QString text = codec::decodeText(c.bytes, &found);
        codec::TextEncoding used;
        EXPECT_EQ(codec::encodeText(text, found, &used).toHex(' ').toStdString(), c.bytes.toHex(' ').toStdString());
        // used differs from found when the text had to move to another encoding, which must not
        // happen for text that came from the file unchanged.
        EXPECT_EQ(used, found);
    }
}

TEST(Codec, SecondFormsComeBackInTheFilesOwnCode)
{
    // ⅰ and 纊 from the NEC-selected rows, ㈱ from the IBM rows: the same characters as FA40,
    // FA5C and 878A, which is what Windows writes for them, and what a new text takes.
    codec::TextEncoding found;
    const QString text = codec::decodeText(QByteArray("\xEE\xEF\xED\x40\xFA\x58"), &found);
    EXPECT_EQ(text, QStringLiteral("ⅰ纊㈱"));
    EXPECT_EQ(codec::encodeText(text, found), QByteArray("\xEE\xEF\xED\x40\xFA\x58"));
    // The second copy takes the file's codes as well, so they are not tied to how many characters
    // were read.
    EXPECT_EQ(codec::encodeText(text + text, found), QByteArray("\xEE\xEF\xED\x40\xFA\x58\xEE\xEF\xED\x40\xFA\x58"));
    EXPECT_EQ(codec::encodeText(text, codec::kNewTextEncoding), QByteArray("\xFA\x40\xFA\x5C\x87\x8A"));
}

TEST(Codec, TextNextToAnUndecodableByteDoesNotDriftFromSaveToSave)
{
    // EE is a lead byte that does not pair with the next EE; the 纊 after it (EE 77) written as
    // Windows's FB 94 would pair with it (EE FB is ＇) and leave 94 alone on the next read.
    const struct {
        // Reading the last row: 81 does not pair with EE and is kept as U+F781, then EE F9 is ￢.
        // The Windows code for ￢ is 81 CA, and 81 81 CA would read as ＝ and a half-width katakana.
        const char *name;
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"NEC-selected character", "abc\xEE\xEE\x77", u"abc銕w"_qs},
        {"what an earlier save made of it", "abc\xEE\xFB\x94", u"abc＇\uF794"_qs},
        {"IBM character after the byte", "\x81\x20\xFA\x40", u"\uF781 ⅰ"_qs},
        {"lead byte before a character whose Windows code would pair", "abc\x81\xEE\xF9", u"abc\uF781￢"_qs},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        codec::TextEncoding found;
        const QString text = codec::decodeText(c.bytes, &found);
        EXPECT_EQ(text, c.text);
        const QByteArray first = codec::encodeText(text, found);
        EXPECT_EQ(first.toHex(' ').toStdString(), c.bytes.toHex(' ').toStdString());
        codec::TextEncoding again;
        EXPECT_EQ(codec::decodeText(first, &again), text);
        EXPECT_EQ(codec::encodeText(text, again), first);
        // Without the file's codes (a .qls line) the character still keeps apart where it can.
        const QByteArray fresh = codec::encodeForWrite(text);
        EXPECT_EQ(codec::fromCp932(fresh), text) << fresh.toHex(' ').toStdString();
        EXPECT_EQ(codec::encodeForWrite(codec::fromCp932(fresh)), fresh);
    }
}

TEST(Codec, PlaceholdersAreOneByteInCp932AndCharactersElsewhere)
{
    const QString text = codec::decodeText(QByteArray("\x95\x5C\x80"));
    ASSERT_EQ(text, QStringLiteral("表\uF780"));
    EXPECT_EQ(codec::cp932Length(text), 3);
    EXPECT_FALSE(codec::cp932CanHold(text)); // not a CP932 character: RTF writes it as \u
    EXPECT_EQ(codec::encodeText(text, codec::kNewTextEncoding), QByteArray("\x95\x5C\x80"));
    // A character CP932 cannot hold moves the file to UTF-8, where the byte stays the same byte.
    codec::TextEncoding used;
    const QByteArray utf8 = codec::encodeText(text + QStringLiteral("😀"), codec::kNewTextEncoding, &used);
    EXPECT_EQ(used, codec::kFallbackEncoding);
    EXPECT_EQ(utf8, QByteArray("\xEF\xBB\xBF\xE8\xA1\xA8\x80\xF0\x9F\x98\x80"));
    EXPECT_EQ(codec::decodeTextAs(utf8, codec::TextEncoding::Utf8), text + QStringLiteral("😀"));
    // In UTF-16 it is a character; the odd last byte of a UTF-16 file is kept apart instead.
    const QString inside = QStringLiteral("\uF780x");
    EXPECT_EQ(codec::encodeText(inside, {codec::TextEncoding::Utf16Le, true}), QByteArray("\xFF\xFE\x80\xF7x\0", 6));
    codec::TextEncoding odd;
    EXPECT_EQ(codec::decodeText(QByteArray("\xFF\xFEx\0y", 5), &odd), QStringLiteral("x"));
    // The text holds x alone; the last byte travels in the encoding object and is lost if a caller
    // encodes with another one.
    EXPECT_EQ(odd.oddByte, 'y');
}

TEST(Codec, UndecodableBytesMovedToUtf8ReadBackAsTheSameText)
{
    // CP932 bytes that do not decode, in a text that moves to UTF-8: a placeholder's byte that
    // would join those after it into a UTF-8 character is written as the placeholder itself.
    const struct {
        // In the second row EF, A0 and 80 are three placeholders. Written raw they would read as
        // one character, so the first goes out as U+F7EF in UTF-8, EF 9F AF, which separates the
        // others from it. In the third row 88 A0 is 唖, whose UTF-8 begins with E5; that cannot
        // continue EF 80, so both bytes stay raw.
        const char *name;
        QByteArray cp932;
        QByteArray utf8;
    } cases[] = {
        {"a byte that joins nothing", "\x95\x5C\x80", "\xE8\xA1\xA8\x80"},
        {"three bytes that would read as U+F800", "\xEF\xA0\x80", "\xEF\x9F\xAF\xA0\x80"},
        {"a lead byte before a character", "\xEF\x80\x88\xA0", "\xEF\x80\xE5\x94\x96"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString text = codec::fromCp932(c.cp932) + QStringLiteral("😀");
        const QByteArray written = codec::encodeText(text, codec::kNewTextEncoding);
        EXPECT_EQ(written.toHex(' ').toStdString(),
                  (QByteArray("\xEF\xBB\xBF") + c.utf8 + "\xF0\x9F\x98\x80").toHex(' ').toStdString());
        codec::TextEncoding again;
        EXPECT_EQ(codec::decodeTextAs(written, codec::TextEncoding::Utf8, &again), text);
        EXPECT_EQ(codec::encodeText(text, again), written);
    }
}

TEST(Codec, NamesTheCharactersAnEncodingCannotHold)
{
    // A character is named once, at its first place, though € occurs twice.
    EXPECT_EQ(codec::charactersNotHeld(u"表€ab€鷗😀"_qs, codec::kNewTextEncoding), u"€鷗😀"_qs);
    EXPECT_EQ(codec::charactersNotHeld(u"表€"_qs, codec::kFallbackEncoding), QString());
    codec::TextEncoding euc;
    euc.charset = codec::TextEncoding::EucJpMs;
    EXPECT_EQ(codec::charactersNotHeld(u"日本€"_qs, euc), u"€"_qs);
}

TEST(Codec, ReadsInTheEncodingTheUserChose)
{
    using E = codec::TextEncoding;
    // Hiragana in EUC-JP that also read as CP932 katakana: the user says EUC-JP.
    const QByteArray euc("\xA4\xA2\xA4\xA4");
    // Four bytes are too few to tell: the row with ten bytes of EUC-JP hiragana further up is
    // detected, while this text is taken for CP932.
    EXPECT_EQ(codec::decodeText(euc), u"､｢､､"_qs);
    E used;
    EXPECT_EQ(codec::eucJpFor(euc), E::EucJpMs);
    EXPECT_EQ(codec::decodeTextAs(euc, E::EucJpMs, &used), u"あい"_qs);
    EXPECT_EQ(codec::encodeText(u"あい"_qs, used), euc);
    // Bytes the chosen encoding cannot read are kept.
    const QByteArray broken("a\xFF\xE8\xA1\xA8");
    // FF cannot occur in UTF-8, so it becomes U+F7FF and decoding goes on with the next byte;
    // keptBytes records that this happened.
    EXPECT_EQ(codec::decodeTextAs(broken, E::Utf8, &used), u"a\uF7FF表"_qs);
    EXPECT_TRUE(used.keptBytes);
    EXPECT_EQ(codec::encodeText(u"a\uF7FF表"_qs, used), broken);
    EXPECT_EQ(codec::decodeTextAs(QByteArray("a\0b\0", 4), E::Utf16Le, &used), u"ab"_qs);
    EXPECT_FALSE(used.byteOrderMark);
}

TEST(Codec, TruncateNeverSplitsACharacter)
{
    // a and あ make 3, and い would make 5, so the result stays one short of the limit. In the next
    // check 𠮷 counts two and would bring the length to 3 where 2 are allowed, so it goes whole and
    // no half of a surrogate pair is left.
    EXPECT_EQ(codec::cp932Truncate(QStringLiteral("aあい"), 4), QStringLiteral("aあ"));
    EXPECT_EQ(codec::cp932Truncate(QStringLiteral("a𠮷"), 2), QStringLiteral("a"));
    EXPECT_EQ(codec::cp932Truncate(QStringLiteral("abc"), 8), QStringLiteral("abc"));
}

TEST(TextUtil, PathPartsWithAllThreeDelimiters)
{
    struct Case {
        const char16_t *path, *name, *qls;
    };
    // A dot starts an extension only after the last backslash, slash or colon, so the folder
    // 文書.old keeps its name and memo, which has no extension, gets one added.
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
        EXPECT_EQ(textutil::replaceExtension(path, QStringLiteral(".qls")), QString::fromUtf16(c.qls))
            << path.toStdString();
    }
    // Only A to Z change; fullwidth letters and Ä stay as they are.
    EXPECT_EQ(textutil::lowerAscii(QStringLiteral("ABC.RTF ＡＢ Ä")), QStringLiteral("abc.rtf ＡＢ Ä"));
}

TEST(Numbers, ConversionsOnATableOfInputs)
{
    struct Case {
        const char *text;
        int leading, whole;
        bool strictThrows;
    };
    // leadingNumber stops at the first character that does not fit, so 0x10 gives 0, and it caps a
    // large value at 2147483647. wholeNumber wants the entire text to be a number, allows spaces
    // around it and reads $ and 0x as hexadecimal; it gives 0 otherwise, also when the value does
    // not fit an int.
    const Case cases[] = {
        {" 12abc", 12, 0, true}, {"-5", -5, -5, false}, {"$1F", 0, 31, false},
        {"0x10", 0, 16, false},  {"abc", 0, 0, true},   {"", 0, 0, true},
        {" 42 ", 42, 42, false}, {"+7", 7, 7, false},   {"99999999999", 2147483647, 0, true},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromLatin1(c.text);
        EXPECT_EQ(numbers::leadingNumber(text), c.leading) << c.text;
        EXPECT_EQ(numbers::wholeNumber(text), c.whole) << c.text;
        // strictNumber accepts what wholeNumber accepts but throws where that gives 0 for bad
        // input, with the input in the message.
        if (c.strictThrows) {
            try {
                numbers::strictNumber(text);
                ADD_FAILURE() << c.text;
            } catch (const AppError &e) {
                EXPECT_TRUE(e.message().contains(text)) << c.text;
            }
        } else {
            EXPECT_EQ(numbers::strictNumber(text), c.whole) << c.text;
        }
    }
}
