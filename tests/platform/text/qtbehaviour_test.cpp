// What the editor's text layout (src/platform/text) takes from Qt without Qt promising it. Each
// test pins one such behaviour of Qt itself, so that a build on another Qt release says which one
// changed; src/platform/text/README.md says where each is relied on. Like textinternals, some of
// them look into Qt's private text classes.
#include "platform/text/textinternals.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QImage>
#include <QInputMethodEvent>
#include <QKeySequence>
#include <QPainter>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>

#include <QtGui/private/qtextengine_p.h>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

namespace {

const QString kThreeParagraphs = QStringLiteral("first line\nsecond line\nthird");

// A document layout that gives no paragraph a line, as TextFlowLayout leaves the block's own
// QTextLayout of a paragraph in pieces: blocks 20 px high one below the other from (30, 40). It
// records what Qt tells it, and what Qt asks it while the document is not as it was last told.
class LinelessLayout final : public QAbstractTextDocumentLayout {
public:
    struct Change {
        int from = 0;
        int removed = 0;
        int added = 0;
        int blocks = 0;           // blocks in the document when told
        bool dataDropped = false; // the changed block's layout data was gone when told
        bool operator==(const Change &) const = default;
    };

    explicit LinelessLayout(QTextDocument *document)
        : QAbstractTextDocumentLayout(document), m_toldBlocks(document->blockCount())
    {}

    static QRectF rectOf(int blockNumber) { return QRectF(30, 40 + 20.0 * blockNumber, 300, 20); }

    std::vector<Change> changes;
    std::function<void(const QTextBlock &)> onChange; // run on the changed block when told
    mutable int rectQueries = 0;
    mutable int staleQueries = 0; // blockBoundingRect asked between a change and its report
    std::optional<int> paintedCursor;

    void draw(QPainter *, const PaintContext &context) override { paintedCursor = context.cursorPosition; }
    int hitTest(const QPointF &, Qt::HitTestAccuracy) const override { return -1; }
    int pageCount() const override { return 1; }
    QSizeF documentSize() const override { return QSizeF(400, 80 + 20.0 * document()->blockCount()); }
    QRectF frameBoundingRect(QTextFrame *) const override { return QRectF(QPointF(), documentSize()); }
    QRectF blockBoundingRect(const QTextBlock &block) const override
    {
        ++rectQueries;
        if (document()->blockCount() != m_toldBlocks)
            ++staleQueries;
        return rectOf(block.blockNumber());
    }

protected:
    void documentChanged(int from, int removed, int added) override
    {
        const QTextBlock block = document()->findBlock(from);
        m_toldBlocks = document()->blockCount();
        changes.push_back({from, removed, added, m_toldBlocks,
                           block.isValid() && !block.layout()->engine()->layoutData});
        if (onChange && block.isValid())
            onChange(block);
    }

private:
    int m_toldBlocks;
};

std::ostream &operator<<(std::ostream &out, const LinelessLayout::Change &c)
{
    return out << '(' << c.from << ", " << c.removed << ", " << c.added << ", blocks " << c.blocks
               << (c.dataDropped ? ", data dropped)" : ", data kept)");
}

// Every paragraph gets its layout data as Qt makes it, unitemized and without lines.
void validateAll(QTextDocument &document)
{
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        block.layout()->engine()->validate();
}

QTextEdit *linelessEdit(QTextEdit &edit)
{
    edit.setLineWrapMode(QTextEdit::NoWrap);
    edit.setPlainText(kThreeParagraphs);
    edit.document()->setDocumentLayout(new LinelessLayout(edit.document()));
    return &edit;
}

LinelessLayout *linelessLayoutOf(const QTextEdit &edit)
{
    return static_cast<LinelessLayout *>(edit.document()->documentLayout());
}

QObject *textControlOf(QTextEdit &edit)
{
    QObject *found = nullptr;
    for (QObject *child : edit.children()) {
        if (child->inherits("QWidgetTextControl")) {
            EXPECT_EQ(found, nullptr) << "more than one text control";
            found = child;
        }
    }
    return found;
}

void press(QWidget *widget, QKeySequence::StandardKey key)
{
    const QList<QKeySequence> bindings = QKeySequence::keyBindings(key);
    ASSERT_FALSE(bindings.isEmpty());
    const QKeyCombination combination = bindings.first()[0];
    QTest::keyClick(widget, combination.key(), combination.keyboardModifiers());
}

// ---- 1. The caret of a paragraph without lines ----

// QTextEdit places the caret by the line of the block's own QTextLayout; without one it takes the
// block's top left from blockBoundingRect(), cursor width wide and 10 px high, and asks to show
// that 5 px wider on each side through its text control's visibilityRequest(QRectF). RichEdit
// catches exactly that request for a paragraph in pieces and puts the caret right.
TEST(QtBehaviour, CaretWithoutALineIsTheBlocksTopLeftTenPixelsHigh)
{
    for (const int width : {1, 3}) {
        SCOPED_TRACE(width);
        QTextEdit edit;
        linelessEdit(edit);
        edit.setCursorWidth(width);
        EXPECT_EQ(linelessLayoutOf(edit)->property("cursorWidth").toInt(), width);
        QTextCursor cursor = edit.textCursor();
        cursor.setPosition(14); // in the second paragraph
        edit.setTextCursor(cursor);
        ASSERT_FALSE(cursor.block().layout()->lineForTextPosition(3).isValid());

        const QRectF block = LinelessLayout::rectOf(1);
        EXPECT_EQ(edit.cursorRect(), QRectF(block.topLeft(), QSizeF(width, 10)).toRect());

        QObject *control = textControlOf(edit);
        ASSERT_NE(control, nullptr);
        QSignalSpy visibility(control, SIGNAL(visibilityRequest(QRectF)));
        ASSERT_TRUE(visibility.isValid());
        EXPECT_TRUE(QSignalSpy(control, SIGNAL(updateRequest(QRectF))).isValid());
        edit.ensureCursorVisible();
        ASSERT_EQ(visibility.count(), 1);
        EXPECT_EQ(visibility.first().first().toRectF(), QRectF(block.left() - 5, block.top(), width + 10, 10));
    }
}

// ---- 2. The caret inside a composition ----

// While an input method composes, the text control paints with PaintContext::cursorPosition
// -(caret in the composition + 2); at its start the caret is the document position, and a
// composition that hides the caret paints none (-1). The composition itself is in the block's
// QTextLayout, at the caret's place in the block.
TEST(QtBehaviour, CompositionCaretIsPaintedAsMinusItsPlacePlusTwo)
{
    QStyleHints *hints = QGuiApplication::styleHints();
    const int flashTime = hints->cursorFlashTime();
    const auto restore = qScopeGuard([&] { hints->setCursorFlashTime(flashTime); });
    hints->setCursorFlashTime(0); // a caret that does not blink is always painted

    struct Case {
        int caret, length, painted;
    };
    const Case cases[] = {{0, 1, 14}, {1, 1, -3}, {2, 1, -4}, {3, 1, -5}, {2, 0, -1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.caret);
        QTextEdit edit;
        linelessEdit(edit);
        edit.resize(400, 200);
        edit.show();
        edit.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&edit));
        edit.setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return edit.hasFocus(); }));
        QTextCursor cursor = edit.textCursor();
        cursor.setPosition(14);
        edit.setTextCursor(cursor);

        QInputMethodEvent compose(QStringLiteral("かなに"),
                                  {{QInputMethodEvent::Cursor, c.caret, c.length, QVariant()}});
        QCoreApplication::sendEvent(&edit, &compose);
        const QTextLayout *layout = edit.textCursor().block().layout();
        EXPECT_EQ(layout->preeditAreaText(), QStringLiteral("かなに"));
        EXPECT_EQ(layout->preeditAreaPosition(), 3);

        linelessLayoutOf(edit)->paintedCursor.reset();
        edit.viewport()->repaint();
        EXPECT_EQ(linelessLayoutOf(edit)->paintedCursor, c.painted);
    }
}

// ---- 3. The block's own QTextLayout left without lines ----

// What QTextEngine::validate() makes of a block: its text with the composition put in, nothing
// itemized. textinternals::keepUnlaid makes the same from the text at hand.
TEST(QtBehaviour, LayoutDataOfABlockIsItsTextWithTheCompositionAndNothingMore)
{
    const QString text = QStringLiteral("日本語の text, שלום ✓");
    QTextDocument byQt;
    QTextDocument byUs;
    for (QTextDocument *doc : {&byQt, &byUs}) {
        doc->setPlainText(text);
        doc->firstBlock().layout()->setPreeditArea(4, QStringLiteral("かな"));
    }
    byQt.firstBlock().layout()->engine()->validate();
    textinternals::keepUnlaid(byUs.firstBlock(), text);

    const QTextEngine::LayoutData *qt = byQt.firstBlock().layout()->engine()->layoutData;
    const QTextEngine::LayoutData *us = byUs.firstBlock().layout()->engine()->layoutData;
    ASSERT_TRUE(qt);
    ASSERT_TRUE(us);
    EXPECT_EQ(qt->string, QString(text).insert(4, QStringLiteral("かな")));
    EXPECT_TRUE(qt->items.isEmpty());
    EXPECT_EQ(qt->layoutState, QTextEngine::LayoutEmpty);
    EXPECT_FALSE(qt->haveCharAttributes);
    EXPECT_EQ(us->string, qt->string);
    EXPECT_EQ(us->items.size(), qt->items.size());
    EXPECT_EQ(us->allocated, qt->allocated);
    EXPECT_EQ(us->available_glyphs, qt->available_glyphs);
    EXPECT_EQ(us->used, qt->used);
    EXPECT_EQ(us->hasBidi, qt->hasBidi);
    EXPECT_EQ(us->layoutState, qt->layoutState);
    EXPECT_EQ(us->memory_on_stack, qt->memory_on_stack);
    EXPECT_EQ(us->haveCharAttributes, qt->haveCharAttributes);
}

// Layout data that is there is kept: validate() gathers nothing again, and a layout without lines
// answers lineForTextPosition() with no line without itemizing the paragraph (QTextCursor and
// QTextEdit ask it for every caret move and paint). clearLayout() takes the lines away.
TEST(QtBehaviour, LayoutDataThatIsThereIsKeptAndALayoutWithoutLinesItemizesNothing)
{
    QTextDocument doc;
    doc.setPlainText(QStringLiteral("The quick brown fox はやい"));
    const QTextBlock block = doc.firstBlock();
    QTextLayout *layout = block.layout();
    QTextEngine *engine = layout->engine();
    engine->validate();
    QTextEngine::LayoutData *data = engine->layoutData;
    ASSERT_TRUE(data);
    data->string = QStringLiteral("not what the block holds");
    engine->validate();
    EXPECT_EQ(engine->layoutData, data);
    EXPECT_EQ(data->string, QStringLiteral("not what the block holds"));

    for (int position = 0; position <= block.length(); ++position)
        EXPECT_FALSE(layout->lineForTextPosition(position).isValid()) << position;
    EXPECT_EQ(layout->lineCount(), 0);
    EXPECT_EQ(engine->layoutData, data);
    EXPECT_TRUE(data->items.isEmpty()) << "the paragraph was itemized";

    QTextDocument laid;
    laid.setPlainText(QStringLiteral("a paragraph with lines"));
    QTextLayout *withLines = laid.firstBlock().layout();
    withLines->beginLayout();
    while (withLines->createLine().isValid()) {
    }
    withLines->endLayout();
    ASSERT_GT(withLines->lineCount(), 0);
    laid.firstBlock().clearLayout();
    EXPECT_EQ(withLines->lineCount(), 0);
    EXPECT_FALSE(withLines->lineForTextPosition(0).isValid());
}

// QTextEngine::freeMemory() drops the shaped glyphs and keeps the lines; the layout shapes its
// text again when drawn and draws the same (textinternals::dropGlyphs).
TEST(QtBehaviour, FreeingALayoutsMemoryKeepsItsLinesAndWhatItDraws)
{
    QTextDocument doc;
    doc.setPlainText(
        QStringLiteral("Quillora keeps the lines of what it drew. 日本語の文も同じく、そのまま残ります。"));
    QTextLayout *layout = doc.firstBlock().layout();
    layout->setCacheEnabled(true);
    layout->beginLayout();
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        line.setLineWidth(150);
        line.setPosition(QPointF(0, line.lineNumber() * 20));
    }
    layout->endLayout();
    ASSERT_GT(layout->lineCount(), 1);
    const auto drawn = [&] {
        QImage image(200, 20 * layout->lineCount() + 10, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        layout->draw(&painter, QPointF(0, 0));
        return image;
    };
    struct Line {
        int start, length;
        qreal y, width;
        bool operator==(const Line &) const = default;
    };
    const auto lines = [&] {
        std::vector<Line> out;
        for (int n = 0; n < layout->lineCount(); ++n) {
            const QTextLine line = layout->lineAt(n);
            out.push_back({line.textStart(), line.textLength(), line.y(), line.naturalTextWidth()});
        }
        return out;
    };
    const QImage before = drawn();
    const std::vector<Line> linesBefore = lines();

    layout->engine()->freeMemory();
    EXPECT_EQ(layout->engine()->layoutData, nullptr);
    EXPECT_TRUE(lines() == linesBefore);
    EXPECT_EQ(drawn(), before);
}

// A block's QTextLayout is made when QTextBlock::layout() is first asked, and made again, without
// lines, after it was deleted (textinternals::dropLayout); a composition keeps it.
TEST(QtBehaviour, ABlocksLayoutIsMadeWhenAskedForAndAgainAfterItWasDeleted)
{
    QTextDocument doc;
    doc.setPlainText(kThreeParagraphs);
    const QTextBlock block = doc.findBlockByNumber(1);
    EXPECT_FALSE(textinternals::hasLayout(block));
    QTextLayout *layout = block.layout();
    ASSERT_TRUE(textinternals::hasLayout(block));
    layout->beginLayout();
    layout->createLine().setLineWidth(300);
    layout->endLayout();
    ASSERT_EQ(layout->lineCount(), 1);

    EXPECT_TRUE(textinternals::dropLayout(block));
    EXPECT_FALSE(textinternals::hasLayout(block));
    ASSERT_NE(block.layout(), nullptr);
    EXPECT_EQ(block.layout()->lineCount(), 0);
    EXPECT_FALSE(block.layout()->lineForTextPosition(0).isValid());

    block.layout()->setPreeditArea(2, QStringLiteral("にほん"));
    EXPECT_FALSE(textinternals::dropLayout(block));
    EXPECT_EQ(block.layout()->preeditAreaText(), QStringLiteral("にほん"));
}

// ---- 4. How Qt tells the layout of changes ----

// Each edit, or edit block, is told once, after it is in the document: the range in the document
// as it now is, the blocks already split or joined, the changed block's layout data already
// dropped and that of other blocks kept. Nothing drops the data the layout gives a block while
// it is told (TextFlowLayout calls keepUnlaid there).
TEST(QtBehaviour, EveryEditIsToldOnceAfterItsBlocksLayoutDataWasDropped)
{
    struct Case {
        const char *name;
        std::function<void(QTextCursor &)> edit;
        LinelessLayout::Change told;
    };
    const Case cases[] = {
        {"typing",
         [](QTextCursor &c) {
             c.setPosition(2);
             c.insertText(QStringLiteral("xy"));
         },
         {2, 0, 2, 3, true}},
        {"new paragraph",
         [](QTextCursor &c) {
             c.setPosition(5);
             c.insertBlock();
         },
         {5, 0, 1, 4, true}},
        {"deleting across a paragraph end",
         [](QTextCursor &c) {
             c.setPosition(3);
             c.setPosition(14, QTextCursor::KeepAnchor);
             c.removeSelectedText();
         },
         {3, 11, 0, 2, true}},
        {"bold",
         [](QTextCursor &c) {
             c.setPosition(12);
             c.setPosition(16, QTextCursor::KeepAnchor);
             QTextCharFormat bold;
             bold.setFontWeight(QFont::Bold);
             c.mergeCharFormat(bold);
         },
         {12, 4, 4, 3, true}},
        {"an edit block",
         [](QTextCursor &c) {
             c.beginEditBlock();
             c.setPosition(24);
             c.insertText(QStringLiteral("A"));
             c.setPosition(1);
             c.insertText(QStringLiteral("B"));
             c.endEditBlock();
         },
         {1, 23, 25, 3, true}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTextDocument doc;
        doc.setPlainText(kThreeParagraphs);
        auto *layout = new LinelessLayout(&doc);
        doc.setDocumentLayout(layout);
        validateAll(doc);
        layout->changes.clear();
        int givenBlock = -1;
        const QTextEngine::LayoutData *given = nullptr;
        layout->onChange = [&](const QTextBlock &block) {
            block.layout()->engine()->validate();
            givenBlock = block.blockNumber();
            given = block.layout()->engine()->layoutData;
        };

        QTextCursor cursor(&doc);
        c.edit(cursor);
        ASSERT_EQ(layout->changes.size(), 1u);
        EXPECT_EQ(layout->changes.front(), c.told);
        EXPECT_EQ(doc.findBlockByNumber(givenBlock).layout()->engine()->layoutData, given);
        const int end = c.told.from + c.told.added;
        for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
            if (block.position() > end || block.position() + block.length() <= c.told.from) {
                EXPECT_TRUE(block.layout()->engine()->layoutData) << "block " << block.blockNumber();
            }
        }
    }
}

// A composition begun, changed or given up is told as a change of its whole paragraph, the
// paragraph's layout data dropped (TextFlowLayout narrows such a report down itself).
TEST(QtBehaviour, ACompositionIsToldAsAChangeOfItsWholeParagraph)
{
    QTextEdit edit;
    linelessEdit(edit);
    LinelessLayout *layout = linelessLayoutOf(edit);
    QTextCursor cursor = edit.textCursor();
    cursor.setPosition(14);
    edit.setTextCursor(cursor);
    const QTextBlock block = cursor.block();
    for (const QString &preedit : {QStringLiteral("か"), QStringLiteral("かな"), QString()}) {
        SCOPED_TRACE(preedit.toStdString());
        validateAll(*edit.document());
        layout->changes.clear();
        QInputMethodEvent compose(preedit, {{QInputMethodEvent::Cursor, int(preedit.size()), 1, QVariant()}});
        QCoreApplication::sendEvent(&edit, &compose);
        ASSERT_EQ(layout->changes.size(), 1u);
        EXPECT_EQ(layout->changes.front(),
                  (LinelessLayout::Change{block.position(), block.length(), block.length(), 3, true}));
        EXPECT_EQ(block.layout()->preeditAreaText(), preedit);
    }
}

// A change of the page size, default font, margin, indent width or text option is told, last, as
// (0, 0, characterCount): "everything, nothing removed". So is a new layout. (The margin, a format
// of the root frame, is told as a change of all the text first.)
TEST(QtBehaviour, AChangeOfTheDocumentsParametersIsToldAsEverythingAdded)
{
    struct Case {
        const char *name;
        std::function<void(QTextDocument &)> change;
    };
    const Case cases[] = {
        {"page size", [](QTextDocument &d) { d.setPageSize(QSizeF(321, -1)); }},
        {"default font", [](QTextDocument &d) { d.setDefaultFont(QFont(QStringLiteral("Sans"), 23)); }},
        {"margin", [](QTextDocument &d) { d.setDocumentMargin(9); }},
        {"indent width", [](QTextDocument &d) { d.setIndentWidth(17); }},
        {"text option",
         [](QTextDocument &d) {
             QTextOption option = d.defaultTextOption();
             option.setWrapMode(QTextOption::NoWrap);
             d.setDefaultTextOption(option);
         }},
        {"layout", [](QTextDocument &d) { d.setDocumentLayout(new LinelessLayout(&d)); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTextDocument doc;
        doc.setPlainText(kThreeParagraphs);
        auto *layout = new LinelessLayout(&doc);
        doc.setDocumentLayout(layout);
        layout->changes.clear();
        c.change(doc);
        auto *now = static_cast<LinelessLayout *>(doc.documentLayout());
        ASSERT_FALSE(now->changes.empty());
        const LinelessLayout::Change &told = now->changes.back();
        EXPECT_EQ(told.from, 0);
        EXPECT_EQ(told.removed, 0);
        EXPECT_EQ(told.added, doc.characterCount());
    }
}

// QTextEdit asks where blocks are (for the caret, for scrolling to it) only once the layout has
// been told of the change: never while the layout still counts the blocks as they were.
TEST(QtBehaviour, QTextEditAsksForBlocksOnlyAfterTheLayoutWasTold)
{
    QTextEdit edit;
    linelessEdit(edit);
    edit.resize(400, 200);
    edit.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
    LinelessLayout *layout = linelessLayoutOf(edit);
    edit.moveCursor(QTextCursor::End);
    QTest::keyClicks(&edit, "abc");
    QTest::keyClick(&edit, Qt::Key_Return);
    QTest::keyClick(&edit, Qt::Key_Backspace);
    edit.moveCursor(QTextCursor::Start);
    QTest::keyClick(&edit, Qt::Key_Return);
    QTest::keyClick(&edit, Qt::Key_Delete);
    press(&edit, QKeySequence::SelectAll);
    QTest::keyClick(&edit, Qt::Key_Delete);
    edit.undo();
    EXPECT_GT(layout->rectQueries, 0);
    EXPECT_EQ(layout->staleQueries, 0);
}

// ---- 5. Cursor moves ----

// The keys that move and delete by characters and words go by the paragraph's QTextLayout
// (nextCursorPosition / previousCursorPosition) and by one position across a paragraph end;
// moving without Shift ends a selection at its side. RichEdit makes the same moves by the
// QTextLayout of a piece for a paragraph in pieces.
TEST(QtBehaviour, CharacterAndWordKeysGoByTheParagraphsQTextLayout)
{
    const QString text = QStringLiteral("Quillora は速い。 A\u0301b \U0001F600x  end\nnext line");
    QTextEdit edit;
    edit.setLineWrapMode(QTextEdit::NoWrap);
    edit.resize(800, 200);
    edit.setPlainText(text);
    edit.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
    QTextDocument *doc = edit.document();
    const int last = doc->characterCount() - 1;
    const auto next = [&](int p, QTextLayout::CursorMode mode) {
        const QTextBlock block = doc->findBlock(p);
        if (p >= last)
            return p;
        if (p == block.position() + block.length() - 1)
            return p + 1;
        return block.position() + block.layout()->nextCursorPosition(p - block.position(), mode);
    };
    const auto previous = [&](int p, QTextLayout::CursorMode mode) {
        const QTextBlock block = doc->findBlock(p);
        if (p <= 0)
            return 0;
        if (p == block.position())
            return p - 1;
        return block.position() + block.layout()->previousCursorPosition(p - block.position(), mode);
    };
    const auto place = [&](int anchor, int position) {
        QTextCursor cursor(doc);
        cursor.setPosition(anchor);
        cursor.setPosition(position, QTextCursor::KeepAnchor);
        edit.setTextCursor(cursor);
    };

    struct Move {
        QKeySequence::StandardKey key;
        bool forward;
        QTextLayout::CursorMode mode;
        bool select;
    };
    const Move moves[] = {
        {QKeySequence::MoveToNextChar, true, QTextLayout::SkipCharacters, false},
        {QKeySequence::MoveToPreviousChar, false, QTextLayout::SkipCharacters, false},
        {QKeySequence::MoveToNextWord, true, QTextLayout::SkipWords, false},
        {QKeySequence::MoveToPreviousWord, false, QTextLayout::SkipWords, false},
        {QKeySequence::SelectNextChar, true, QTextLayout::SkipCharacters, true},
        {QKeySequence::SelectPreviousChar, false, QTextLayout::SkipCharacters, true},
        {QKeySequence::SelectNextWord, true, QTextLayout::SkipWords, true},
        {QKeySequence::SelectPreviousWord, false, QTextLayout::SkipWords, true},
    };
    struct Deletion {
        QKeySequence::StandardKey key;
        bool forward;
        QTextLayout::CursorMode mode;
    };
    const Deletion deletions[] = {
        {QKeySequence::Delete, true, QTextLayout::SkipCharacters},
        {QKeySequence::DeleteEndOfWord, true, QTextLayout::SkipWords},
        {QKeySequence::DeleteStartOfWord, false, QTextLayout::SkipWords},
    };
    for (int p = 0; p <= last; ++p) {
        const QTextBlock block = doc->findBlock(p);
        if (!block.layout()->isValidCursorPosition(p - block.position()))
            continue;
        for (const Move &m : moves) {
            SCOPED_TRACE(testing::Message() << "at " << p << ", key " << QKeySequence(m.key).toString().toStdString());
            place(p, p);
            press(&edit, m.key);
            const int expected = m.forward ? next(p, m.mode) : previous(p, m.mode);
            EXPECT_EQ(edit.textCursor().position(), expected);
            EXPECT_EQ(edit.textCursor().anchor(), m.select ? p : expected);
        }
        for (const Deletion &d : deletions) {
            SCOPED_TRACE(testing::Message() << "at " << p << ", key " << QKeySequence(d.key).toString().toStdString());
            const int to = d.forward ? next(p, d.mode) : previous(p, d.mode);
            place(p, p);
            press(&edit, d.key);
            EXPECT_EQ(doc->toPlainText().toStdString(), QString(text).remove(qMin(p, to), qAbs(to - p)).toStdString());
            edit.setPlainText(text);
        }
    }

    // A selection, either way round, ends at its right side with Right and at its left with Left.
    for (const auto &[anchor, position] : {std::pair{2, 7}, std::pair{7, 2}}) {
        place(anchor, position);
        press(&edit, QKeySequence::MoveToNextChar);
        EXPECT_EQ(edit.textCursor().position(), 7);
        EXPECT_FALSE(edit.textCursor().hasSelection());
        place(anchor, position);
        press(&edit, QKeySequence::MoveToPreviousChar);
        EXPECT_EQ(edit.textCursor().position(), 2);
        EXPECT_FALSE(edit.textCursor().hasSelection());
    }
}

} // namespace
