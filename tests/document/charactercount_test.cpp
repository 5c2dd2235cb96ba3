/*
 * Checks the two numbers of a count, the characters and how many of those are blanks, on plain
 * strings, through a series of edits and over ranges. The edit test takes one document through all
 * its steps, so each edit starts from the text the one before it left.
 */
#include "document/charactercount.h"

#include <QAbstractTextDocumentLayout>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

using Counts = CharacterCount::Counts;

TEST(CharacterCount, CountsCharactersNotLineEndsNorObjects)
{
    // Five ordinary characters plus two blanks, the space and the ideographic U+3000, give 7.
    EXPECT_EQ(CharacterCount::of(u"本文 です\u3000。"), (Counts{7, 2}));
    EXPECT_EQ(CharacterCount::of(u"a\u2029b\u2028c\n"), (Counts{3, 0}));
    EXPECT_EQ(CharacterCount::of(u"\U00020BB7野家\uFFFC"), (Counts{3, 0})); // 𠮷 is one character
    EXPECT_EQ(CharacterCount::of(u"\t x"), (Counts{3, 2}));
}

// Every edit leaves the kept counts equal to a count of the whole document afresh.
TEST(CharacterCount, FollowsEditsAsAFreshCountWould)
{
    QTextDocument doc;
    doc.documentLayout(); // a document reports its changes once it has a layout, as an editor's has
    CharacterCount count;
    count.setDocument(&doc);
    QTextCursor cursor(&doc);
    const auto fresh = [&doc] { return CharacterCount::of(doc.toRawText()); };
    const std::function<void()> edits[] = {
        [&] { cursor.insertText(QStringLiteral("一行目 です")); },
        [&] { cursor.insertText(QStringLiteral("\n二行目\n\n三 行 目")); },
        [&] {
            // Removes seven positions, from 目 in the first paragraph up to 行 in the second. The
            // paragraph end between them goes too, so the two paragraphs join.
            cursor.setPosition(2);
            cursor.setPosition(9, QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
        },
        [&] { cursor.insertBlock(); },
        [&] {
            cursor.movePosition(QTextCursor::End);
            cursor.insertText(QStringLiteral("　末尾"));
        },
        [&] { doc.undo(); },
        [&] { doc.undo(); },
        [&] { doc.redo(); },
        [&] {
            cursor.select(QTextCursor::Document);
            cursor.insertText(QStringLiteral("x"));
        },
        [&] { doc.setPlainText(QStringLiteral("a b\nc")); },
        [&] { doc.clear(); },
    };
    for (size_t i = 0; i < std::size(edits); ++i) {
        edits[i]();
        EXPECT_EQ(count.total(), fresh()) << "after edit " << i;
    }
}

TEST(CharacterCount, RangeAcrossParagraphs)
{
    QTextDocument doc;
    doc.setPlainText(QStringLiteral("ab c\nde\nf g\nhij"));
    CharacterCount count;
    count.setDocument(&doc);
    // The end is exclusive: positions 1 to 14 are 14 places, and taking off three paragraph ends
    // leaves 11, two of them spaces.
    EXPECT_EQ(count.range(1, 15), (Counts{11, 2})); // "b c", "de", "f g", "hij"
    EXPECT_EQ(count.range(0, 2), (Counts{2, 0}));
    EXPECT_EQ(count.range(3, 3), Counts{});
}

} // namespace
