#include "platform/text/piecenavigation.h"
#include "platform/text/textflowlayout.h"

#include <QKeyEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

// A paragraph in pieces between two short ones, laid out 400 pixels wide with no view.
class PieceNavigationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        layout = new TextFlowLayout(&document); // the document owns its layout
        document.setDocumentLayout(layout);
        document.setTextWidth(400);
        QString huge;
        while (huge.size() < 60000)
            huge += QStringLiteral("Quillora 日本語の文書を表示する soft 0123. ");
        document.setPlainText(QStringLiteral("short first\n") + huge + QStringLiteral("\nshort last"));
        layout->layoutAll();
        navigation.setLayout(layout);
        pieced = document.begin().next();
        ASSERT_TRUE(layout->isPieced(pieced));
        ASSERT_FALSE(layout->isPieced(document.begin()));
    }

    static PieceNavigation::Key key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const QKeyEvent event(QEvent::KeyPress, key, modifiers);
        return PieceNavigation::keyFor(&event);
    }

    QTextCursor at(int position, int anchor = -1)
    {
        QTextCursor cursor(&document);
        cursor.setPosition(anchor < 0 ? position : anchor);
        cursor.setPosition(position, QTextCursor::KeepAnchor);
        return cursor;
    }

    // Where a key takes the caret from position, as the editor moves it.
    int moved(const PieceNavigation::Key &k, int position)
    {
        EXPECT_TRUE(navigation.takes(k, at(position))) << position;
        const int target = navigation.target(k, at(position), 300);
        if (k.isVertical())
            navigation.arrived(target);
        return target;
    }

    QTextDocument document;
    TextFlowLayout *layout = nullptr;
    PieceNavigation navigation;
    QTextBlock pieced;
};

// Right and Left go one character at a time over every piece end on the way; without Shift they
// leave a selection at its edge.
TEST_F(PieceNavigationTest, CharacterMovesCrossPieceEnds)
{
    const int start = pieced.position();
    const int end = start + TextFlowLayout::PieceLength * 4;
    for (int position = start + 1; position < end; ++position) {
        ASSERT_EQ(moved(key(Qt::Key_Right), position - 1), position);
        ASSERT_EQ(moved(key(Qt::Key_Left), position), position - 1);
    }
    const int middle = start + 30000;
    EXPECT_EQ(navigation.target(key(Qt::Key_Right), at(middle, middle + 40), 300), middle + 40);
    EXPECT_EQ(navigation.target(key(Qt::Key_Left), at(middle + 40, middle), 300), middle);
    EXPECT_EQ(navigation.target(key(Qt::Key_Right, Qt::ShiftModifier), at(middle + 40, middle), 300), middle + 41);
    EXPECT_EQ(navigation.target(key(Qt::Key_Delete), at(middle), 300), middle + 1);
    const int word = navigation.target(key(Qt::Key_Backspace, Qt::ControlModifier), at(middle), 300);
    EXPECT_LT(word, middle);
    EXPECT_EQ(word, layout->previousCursorPosition(middle, QTextLayout::SkipWords));
}

// Home and End stay on the caret's line; Down goes to the line below in the same column, and Up
// from there comes back to where the caret was, also from the paragraph's last line into the next.
TEST_F(PieceNavigationTest, LineMovesFollowTheLaidOutLines)
{
    const int start = pieced.position();
    const int last = start + pieced.length() - 2;
    for (int position = start + 5; position < last - 500; position += 4999) {
        SCOPED_TRACE(position);
        const TextFlowLayout::Line line = layout->lineAt(position);
        EXPECT_EQ(moved(key(Qt::Key_Home), position), line.start);
        const int end = moved(key(Qt::Key_End), position);
        EXPECT_TRUE(end == line.end || (end == line.end - 1 && document.characterAt(end).isSpace()));

        const QRectF caret = layout->caretRect(position);
        const int below = moved(key(Qt::Key_Down), position);
        const QRectF then = layout->caretRect(below);
        EXPECT_NEAR(then.top(), caret.bottom(), 2.0);
        EXPECT_NEAR(then.left(), caret.left(), 20.0);
        EXPECT_EQ(moved(key(Qt::Key_Up), below), position);
    }
    const int below = moved(key(Qt::Key_Down), last);
    EXPECT_EQ(document.findBlock(below).blockNumber(), 2);
    EXPECT_EQ(moved(key(Qt::Key_Up), below), last) << "back in the column kept";
}

// Which keys the layout moves rather than QTextCursor: all in the paragraph in pieces; up and down
// into it from the edge of its neighbours; page moves anywhere in a document with pieces.
TEST_F(PieceNavigationTest, TheLayoutMovesInAndIntoPieces)
{
    const int inFirst = 3;
    const int inLast = document.lastBlock().position() + 3;
    const int inPieces = pieced.position() + 20000;
    struct Case {
        const char *name;
        int key;
        Qt::KeyboardModifiers modifiers;
        int position;
        bool takes;
    };
    const Case cases[] = {
        {"Right in pieces", Qt::Key_Right, Qt::NoModifier, inPieces, true},
        {"Shift+End in pieces", Qt::Key_End, Qt::ShiftModifier, inPieces, true},
        {"Delete in pieces", Qt::Key_Delete, Qt::NoModifier, inPieces, true},
        {"Right in a short paragraph", Qt::Key_Right, Qt::NoModifier, inFirst, false},
        {"Delete in a short paragraph", Qt::Key_Delete, Qt::NoModifier, inFirst, false},
        {"Down from above the pieces", Qt::Key_Down, Qt::NoModifier, inFirst, true},
        {"Up from above the pieces", Qt::Key_Up, Qt::NoModifier, inFirst, false},
        {"Up from below the pieces", Qt::Key_Up, Qt::ShiftModifier, inLast, true},
        {"Down from below the pieces", Qt::Key_Down, Qt::NoModifier, inLast, false},
        {"Page down anywhere", Qt::Key_PageDown, Qt::NoModifier, inFirst, true},
        {"a letter", Qt::Key_A, Qt::NoModifier, inPieces, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(navigation.takes(key(c.key, c.modifiers), at(c.position)), c.takes);
    }
    EXPECT_EQ(document.findBlock(moved(key(Qt::Key_Down), inFirst)).blockNumber(), 1);
    EXPECT_EQ(document.findBlock(moved(key(Qt::Key_Up), inLast)).blockNumber(), 1);
}

} // namespace
