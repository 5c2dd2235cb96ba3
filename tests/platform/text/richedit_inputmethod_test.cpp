// What the editor tells an input method about the text around the caret.
#include "platform/text/richedit.h"

#include <QTextBlock>
#include <QTextCursor>

#include <gtest/gtest.h>

namespace {

TEST(RichEditInputMethod, SurroundingTextIsAWindowAroundTheCaretOfAHugeParagraph)
{
    // The queries must answer from a bounded stretch of text, with caret and anchor counted from
    // the start of that stretch and not from the paragraph or the document.
    RichEdit edit;
    QString paragraph;
    for (int i = 0; i < 60000; ++i)
        paragraph += QChar(u'a' + i % 26);
    edit.setPlainText(QStringLiteral("first line\n") + paragraph);
    // The line before makes this 11 and not 0, so an answer counted from the start of the document
    // would be wrong.
    const int start = edit.document()->findBlockByNumber(1).position();
    struct Case {
        int anchor, position; // in the paragraph
    };
    // Carets in the middle and near both ends, then selections whose anchor is too far away to fit
    // in the window.
    const Case cases[] = {{30000, 30000}, {3, 3}, {59990, 59990}, {29000, 30010}, {100, 50000}, {0, 60000}};
    for (const Case &c : cases) {
        QTextCursor cursor(edit.document());
        cursor.setPosition(start + c.anchor);
        cursor.setPosition(start + c.position, QTextCursor::KeepAnchor);
        edit.setTextCursor(cursor);
        const QString text = edit.inputMethodQuery(Qt::ImSurroundingText).toString();
        const int caret = edit.inputMethodQuery(Qt::ImCursorPosition).toInt();
        const int anchor = edit.inputMethodQuery(Qt::ImAnchorPosition).toInt();
        EXPECT_LE(text.size(), 2100) << c.position;
        // Near the start there is less text before the caret, so the lower bound shrinks with it:
        // 3 characters are enough for a caret at 3.
        EXPECT_GE(text.size(), qMin(500, c.position)) << c.position;
        ASSERT_GE(caret, 0);
        ASSERT_LE(caret, text.size());
        // The window is the paragraph's own text, with the caret where it is in the paragraph.
        const int from = c.position - caret;
        EXPECT_EQ(text, paragraph.mid(from, text.size())) << c.position;
        EXPECT_GE(anchor, 0);
        EXPECT_LE(anchor, text.size());
        // An anchor near the caret must be exact. A distant one is moved to the window's edge on
        // its side: from 29000 to 30010 is 1010 characters, so 0 is expected.
        if (qAbs(c.anchor - c.position) < 1000)
            EXPECT_EQ(from + anchor, c.anchor) << c.position;
        else
            EXPECT_EQ(anchor, c.anchor < c.position ? 0 : text.size()) << c.position;
    }

    // A short paragraph is given whole.
    QTextCursor cursor(edit.document());
    cursor.setPosition(4);
    edit.setTextCursor(cursor);
    EXPECT_EQ(edit.inputMethodQuery(Qt::ImSurroundingText).toString(), QStringLiteral("first line"));
    EXPECT_EQ(edit.inputMethodQuery(Qt::ImCursorPosition).toInt(), 4);
}

} // namespace
