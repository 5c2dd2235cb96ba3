#include "platform/text/heightestimate.h"
#include "platform/text/paragraphpieces.h"

#include <QFont>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <vector>

namespace {

constexpr int Length = ParagraphPieces::Length;

QString repeated(const QString &unit, int length)
{
    QString text;
    while (text.size() < length)
        text += unit;
    text.truncate(length);
    return text;
}

HeightEstimate fontEstimate()
{
    HeightEstimate estimate;
    estimate.reset(QFont());
    return estimate;
}

// The pieces lie end to end over the whole text, none empty and none far from the usual length.
void expectCovering(const ParagraphPieces &pieces, const QString &text)
{
    ASSERT_EQ(pieces.text(), text);
    int at = 0;
    for (int k = 0; k < pieces.size(); ++k) {
        SCOPED_TRACE(testing::Message() << "piece " << k);
        ASSERT_EQ(pieces[k].start, at);
        ASSERT_GT(pieces[k].length, 0);
        ASSERT_LE(pieces[k].length, Length * 2 + Length / 2);
        EXPECT_EQ(pieces[k].endsRow, text.at(pieces[k].end() - 1) == QChar::LineSeparator);
        at = pieces[k].end();
    }
    EXPECT_EQ(at, text.size());
}

ParagraphPieces::Paragraph paragraphOf(const QString &text, int preeditAt = -1)
{
    ParagraphPieces::Paragraph now;
    now.length = int(text.size());
    now.preeditAt = preeditAt;
    now.text = [text](int from, int to) { return text.mid(from, to - from); };
    return now;
}

struct Span {
    int start;
    int length;
    bool operator==(const Span &) const = default;
};

void PrintTo(const Span &span, std::ostream *os)
{
    *os << '[' << span.start << ", +" << span.length << ')';
}

std::vector<Span> spans(const ParagraphPieces &pieces)
{
    std::vector<Span> out;
    for (const ParagraphPieces::Piece &p : pieces)
        out.push_back({p.start, p.length});
    return out;
}

// Pieces end at the best break near their usual end: after a sentence or a line separator, and
// never inside a surrogate pair.
TEST(ParagraphPieces, PiecesEndAtTheBestBreakNearTheirUsualLength)
{
    struct Case {
        const char *name;
        QString unit;
        std::function<bool(const QString &text, int end)> goodEnd;
    };
    const Case cases[] = {
        {"sentences", QStringLiteral("日本語の文書を表示するソフトです。"),
         [](const QString &text, int end) { return text.at(end - 1) == u'。'; }},
        {"line separators", QStringLiteral("abcdefghij klmnop") + QChar(QChar::LineSeparator),
         [](const QString &text, int end) { return text.at(end - 1) == QChar::LineSeparator; }},
        {"surrogate pairs only", QString::fromUcs4(U"\U00020BB7\U0001F600"),
         [](const QString &text, int end) { return !text.at(end - 1).isHighSurrogate(); }},
    };
    const HeightEstimate estimate = fontEstimate();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString text = repeated(c.unit, 40001);
        const ParagraphPieces pieces(text, estimate);
        expectCovering(pieces, text);
        ASSERT_GT(pieces.size(), 10);
        for (int k = 0; k + 1 < pieces.size(); ++k) {
            EXPECT_TRUE(c.goodEnd(text, pieces[k].end())) << "piece " << k << " ends at " << pieces[k].end();
            EXPECT_NEAR(pieces[k].length, Length, 1024);
        }
    }
}

// Each edit cuts anew only the pieces it touched, and a small one left with a neighbour: those
// before stay as they were, those after move with the text, and all still cover it.
TEST(ParagraphPieces, AnEditRecutsOnlyWhereItChanged)
{
    struct Change {
        int from;
        int removed;
        QString added;
    };
    struct Edit {
        const char *name;
        std::function<Change(const ParagraphPieces &, const QString &)> change;
    };
    const Edit edits[] = {
        {"a key in the middle",
         [](auto &, auto &) {
             return Change{20000, 0, QStringLiteral("x")};
         }},
        {"a deletion across a piece end",
         [](auto &p, auto &) {
             return Change{p[2].end() - 300, 600, {}};
         }},
        {"a long insertion",
         [](auto &, auto &) {
             return Change{9000, 0, repeated(QStringLiteral("挿入。"), 9000)};
         }},
        {"most of a piece removed",
         [](auto &p, auto &) {
             return Change{p[5].start + 50, p[5].length - 100, {}};
         }},
        {"a replacement at the start",
         [](auto &, auto &) {
             return Change{0, 10, QStringLiteral("先頭")};
         }},
        {"most of the last piece removed",
         [](auto &p, auto &t) {
             return Change{p.back().start + 50, int(t.size()) - p.back().start - 50, {}};
         }},
        {"a key at the end",
         [](auto &, auto &t) {
             return Change{int(t.size()), 0, QStringLiteral("!")};
         }},
    };
    const HeightEstimate estimate = fontEstimate();
    QString text = repeated(QStringLiteral("日本語の文書を表示するソフトです。Quillora 2024. "), 60000);
    ParagraphPieces pieces(text, estimate);
    for (const Edit &edit : edits) {
        SCOPED_TRACE(edit.name);
        const auto [from, removed, added] = edit.change(pieces, text);
        const std::vector<Span> before = spans(pieces);
        text.replace(from, removed, added);
        pieces.update(paragraphOf(text), from, removed, int(added.size()), estimate);
        expectCovering(pieces, text);

        // The pieces the edit touched, from first to last.
        int first = 0;
        while (first + 1 < int(before.size()) && before[first + 1].start <= from)
            ++first;
        int last = first;
        while (last + 1 < int(before.size()) && before[last + 1].start < from + removed)
            ++last;
        const std::vector<Span> after = spans(pieces);
        for (int k = 0; k + 1 < first; ++k)
            EXPECT_EQ(after[k], before[k]) << "piece " << k << " before the edit";
        const int delta = int(added.size()) - removed;
        const int behind = int(before.size()) - (last + 2); // pieces after the touched ones and a neighbour
        for (int n = 1; n <= behind; ++n) {
            const Span &was = before[before.size() - n];
            EXPECT_EQ(after[after.size() - n], (Span{was.start + delta, was.length}))
                << "piece " << n << " from the end";
        }
    }
}

// The input method reports a changed composition as a change of the whole paragraph: only the
// pieces where it was and is are laid out again. A whole paragraph replaced by other text is
// cut anew.
TEST(ParagraphPieces, AWholeParagraphChangeIsNarrowedDown)
{
    const HeightEstimate estimate = fontEstimate();
    const QString text = repeated(QStringLiteral("日本語の文書を表示するソフトです。"), 30000);
    ParagraphPieces pieces(text, estimate);
    const int length = int(text.size());
    auto laidOut = [&] {
        for (ParagraphPieces::Piece &p : pieces)
            p.dirty = false;
    };
    auto dirty = [&] {
        std::vector<int> out;
        for (int k = 0; k < pieces.size(); ++k) {
            if (pieces[k].dirty)
                out.push_back(k);
        }
        return out;
    };

    laidOut();
    pieces.update(paragraphOf(text, 20000), 0, length, length, estimate);
    EXPECT_EQ(dirty(), std::vector<int>{pieces.pieceAt(20000)});
    laidOut();
    pieces.update(paragraphOf(text, 3000), 0, length, length, estimate);
    EXPECT_EQ(dirty(), (std::vector<int>{pieces.pieceAt(3000), pieces.pieceAt(20000)}));
    laidOut();
    pieces.update(paragraphOf(text), 0, length, length, estimate);
    EXPECT_EQ(dirty(), std::vector<int>{pieces.pieceAt(3000)}) << "the composition ended";

    laidOut();
    pieces.update(paragraphOf(text), 0, length, length, estimate);
    EXPECT_EQ(int(dirty().size()), pieces.size()) << "the same text: formats over all of it";

    // One character typed in the middle, reported as the whole paragraph.
    QString typed = text;
    typed.insert(15000, u'字');
    const std::vector<Span> before = spans(pieces);
    pieces.update(paragraphOf(typed), 0, length, length + 1, estimate);
    expectCovering(pieces, typed);
    EXPECT_EQ(spans(pieces).front(), before.front());
    EXPECT_EQ(spans(pieces).back(), (Span{before.back().start + 1, before.back().length}));

    // Other text altogether: no common start or end to narrow down to.
    const QString other = repeated(QStringLiteral("別の文章に置き換えました。"), 25000);
    pieces.update(paragraphOf(other), 0, int(typed.size()), int(other.size()), estimate);
    expectCovering(pieces, other);
}

// With word wrap the pieces lie one below the other; without it each goes on along the last line
// of the one before, unless that one ends with a line separator.
TEST(ParagraphPieces, PlacingFollowsTheWrap)
{
    const HeightEstimate estimate = fontEstimate();
    QString text = repeated(QStringLiteral("abcdefghij "), 20000);
    text[Length * 3 - 1] = QChar::LineSeparator; // near the usual end of the third piece
    ParagraphPieces pieces(text, estimate);
    ASSERT_TRUE(pieces[2].endsRow);

    pieces.place(12, true);
    EXPECT_EQ(pieces[0].firstX, 12);
    for (int k = 1; k < pieces.size(); ++k) {
        EXPECT_EQ(pieces[k].y, pieces[k - 1].y + pieces[k - 1].height) << k;
        EXPECT_EQ(pieces[k].firstX, 0) << k;
    }

    pieces.place(0, false);
    for (int k = 1; k < pieces.size(); ++k) {
        const ParagraphPieces::Piece &prev = pieces[k - 1];
        if (prev.endsRow) {
            EXPECT_EQ(pieces[k].y, prev.y + prev.height) << k;
            EXPECT_EQ(pieces[k].firstX, 0) << k;
        } else {
            EXPECT_EQ(pieces[k].y, prev.y + prev.height - prev.lastAdvance) << k;
            EXPECT_EQ(pieces[k].firstX, prev.lastEnd) << k;
        }
    }
}

} // namespace
