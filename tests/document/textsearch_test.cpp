/*
 * Runs text search over literal texts and compares each result with an expected Match, which holds
 * a start and a length in UTF-16 units of the searched text. An empty Match means nothing was
 * found. The tests share only the small options builder and depend on no order.
 */
#include "document/textsearch.h"

#include <QString>

#include <gtest/gtest.h>

using textsearch::Match;
using textsearch::Options;

namespace {

Options opts(bool caseSensitive, bool widthInsensitive)
{
    Options o;
    o.caseSensitive = caseSensitive;
    o.widthInsensitive = widthInsensitive;
    return o;
}

TEST(TextSearch, OptionsDecideWhatMatches)
{
    struct Case {
        const char16_t *text, *needle;
        bool caseSensitive, widthInsensitive;
        Match expected;
    };
    // Length is counted in the text, not in the needle. Half-width ガ is two units, ｶ and ﾞ, so the
    // three-unit needle ガイド covers five units of ｶﾞｲﾄﾞ, and the reverse search covers three. カ
    // must not match ガ: folding widths does not drop the voicing mark.
    const Case cases[] = {
        {u"Abc abc", u"abc", true, false, {4, 3}},
        {u"Abc abc", u"abc", false, false, {0, 3}},
        {u"ａｂｃ abc", u"abc", true, true, {0, 3}},
        {u"ａｂｃ abc", u"abc", true, false, {4, 3}},
        {u"ＡＢＣ", u"abc", false, true, {0, 3}},
        {u"ＡＢＣ", u"abc", true, true, {}},
        {u"ｶﾀｶﾅ", u"カタカナ", true, true, {0, 4}},
        {u"ガイド", u"ｶﾞｲﾄﾞ", true, true, {0, 3}},
        {u"ｶﾞｲﾄﾞ", u"ガイド", true, true, {0, 5}},
        {u"パン", u"ﾊﾟﾝ", true, true, {0, 2}},
        {u"ガ", u"カ", true, true, {}},
        {u"全角　空白", u"角 空", true, true, {1, 3}},
        {u"カタカナ", u"ｶﾀｶﾅ", true, false, {}},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(textsearch::findForward(text, QString::fromUtf16(c.needle), 0,
                                          opts(c.caseSensitive, c.widthInsensitive)),
                  c.expected)
            << QString::fromUtf16(c.text).toStdString() << " / " << QString::fromUtf16(c.needle).toStdString();
    }
}

TEST(TextSearch, ForwardAndBackwardFromAPlace)
{
    const QString text = QStringLiteral("本文 本文 本文");
    for (bool width : {false, true}) {
        const Options o = opts(false, width);
        EXPECT_EQ(textsearch::findForward(text, u"本文", 1, o), (Match{3, 2}));
        // The last match starts at 6, before 7, and the search does not wrap round to 0.
        EXPECT_EQ(textsearch::findForward(text, u"本文", 7, o), Match{});
        EXPECT_EQ(textsearch::findBackward(text, u"本文", 6, o), (Match{3, 2}));
        // A match that starts at the given place does not count backwards, so 3 gives the one at
        // 0.
        EXPECT_EQ(textsearch::findBackward(text, u"本文", 3, o), (Match{0, 2}));
        EXPECT_EQ(textsearch::findBackward(text, u"本文", 0, o), Match{});
        EXPECT_EQ(textsearch::findAll(text, u"本文", o).size(), 3);
        EXPECT_TRUE(textsearch::findAll(text, u"", o).isEmpty());
    }
    // Matches do not overlap: after {0, 2} the search goes on at 2, so there is none at 1.
    EXPECT_EQ(textsearch::findAll(u"aaaa", u"aa", Options{}), (QList<Match>{{0, 2}, {2, 2}}));
}

} // namespace
