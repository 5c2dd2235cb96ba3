#include "platform/encoding/codec.h"
#include "platform/formats/documentio.h"
#include "platform/text/richedit.h"
#include "platform/text/textflowlayout.h"
#include "support/testdata.h"

#include <QApplication>
#include <QClipboard>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <gtest/gtest.h>

#include <random>

namespace {

// Japanese RTF as a Japanese Windows editor writes it: \'xx escapes and a change of style,
// size or colour every few words.
QByteArray japaneseRtf(int paragraphs, int words, unsigned seed = 7)
{
    const QStringList list =
        QStringLiteral("日本語 文書 表示 ソフト 東京 大阪 春夏秋冬 ひらがな カタカナ 漢字 試験 結果 "
                       "今日 明日 天気 会議 資料 作成 確認 Quillora RTF 2024 、 。")
            .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    auto escaped = [](const QString &word) {
        QByteArray out;
        for (const char c : codec::toCp932(word)) {
            const auto b = static_cast<unsigned char>(c);
            out += b < 0x80 ? QByteArray(1, c) : "\\'" + QByteArray::number(b, 16);
        }
        return out;
    };
    const char *changes[] = {"\\b ", "\\b0 ", "\\i ", "\\i0 ", "\\cf1 ", "\\cf0 ", "\\fs28 ", "\\fs20 "};
    std::mt19937 rng(seed);
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg932\\deff0{\\fonttbl{\\f0\\fnil\\fcharset128 "
                     + escaped(QStringLiteral("ＭＳ ゴシック"))
                     + ";}}{\\colortbl ;\\red255\\green0\\blue0;}\\pard\\f0\\fs20 ";
    for (int p = 0; p < paragraphs; ++p) {
        const int count = 1 + int(rng() % words); // paragraphs of very different lengths
        for (int w = 0; w < count; ++w) {
            rtf += escaped(list[rng() % list.size()]);
            if (rng() % 5 == 0)
                rtf += changes[rng() % std::size(changes)];
        }
        rtf += "\\par\r\n";
    }
    return rtf + "}";
}

// One paragraph without a blank: Japanese and ASCII, the shape of a pasted blob.
QString blob(int length)
{
    const QString unit = QStringLiteral("ABCDEFGHIJ日本語の文書klmnopqrstカタカナ0123456789");
    QString text;
    while (text.size() < length)
        text += unit;
    text.truncate(length);
    return text;
}

class RichEditLayout : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        edit.resize(435, 270);
        edit.show();
        QApplication::processEvents();
    }

    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        writeFileBytes(path, bytes);
        return path;
    }

    bool settle()
    {
        return QTest::qWaitFor([this] { return edit.isLaidOut(); }, 240000);
    }

    TextFlowLayout *layout() const { return qobject_cast<TextFlowLayout *>(edit.document()->documentLayout()); }

    void caret(int position)
    {
        QTextCursor cursor = edit.textCursor();
        cursor.setPosition(position);
        edit.setTextCursor(cursor);
    }

    // Every block's place as the view has it: each begins where the one before ends.
    std::vector<QRectF> blockRects() const
    {
        std::vector<QRectF> rects;
        for (QTextBlock block = edit.document()->begin(); block.isValid(); block = block.next())
            rects.push_back(layout()->blockBoundingRect(block));
        return rects;
    }

    QTemporaryDir m_dir;
    RichEdit edit;
};

TEST_F(RichEditLayout, LaysOutWhatIsShownFirstAndTheRestInStepsToTheSamePlaces)
{
    const QString path = write(QStringLiteral("many.rtf"), japaneseRtf(6000, 120));
    edit.setWordWrap(true);
    edit.loadFromFile(path);
    edit.viewport()->repaint();
    EXPECT_FALSE(edit.isLaidOut()) << "a document this size is laid out in steps after the first screen";
    EXPECT_TRUE(layout()->blockBoundingRect(edit.document()->begin()).isValid());
    ASSERT_TRUE(settle());

    // The same document laid out at once gives every block the same place and size.
    RichEdit whole;
    whole.resize(435, 270);
    whole.setWordWrap(true);
    whole.show();
    whole.loadFromFile(path);
    qobject_cast<TextFlowLayout *>(whole.document()->documentLayout())->layoutAll();
    ASSERT_TRUE(whole.isLaidOut());
    const std::vector<QRectF> stepped = blockRects();
    std::vector<QRectF> atOnce;
    for (QTextBlock block = whole.document()->begin(); block.isValid(); block = block.next())
        atOnce.push_back(whole.document()->documentLayout()->blockBoundingRect(block));
    ASSERT_EQ(stepped.size(), atOnce.size());
    for (std::size_t i = 0; i < stepped.size(); ++i)
        ASSERT_EQ(stepped[i], atOnce[i]) << "block " << i;
    for (std::size_t i = 1; i < stepped.size(); ++i)
        ASSERT_DOUBLE_EQ(stepped[i].top(), stepped[i - 1].bottom()) << "block " << i;
    EXPECT_DOUBLE_EQ(layout()->documentSize().height(), stepped.back().bottom() + edit.document()->documentMargin());
}

// A large text file shows its first lines before the rest is in the document. The rest follows
// after the first paint, or before a key that comes sooner, and is no edit of the user's.
TEST_F(RichEditLayout, ALargeTextFileIsCompletedAfterItsFirstScreenOrBeforeInput)
{
    QString text;
    for (int line = 0; text.size() < 400000; ++line)
        text += QStringLiteral("%1行目 日本語の文書\r\n").arg(line);
    const QByteArray bytes = codec::toCp932(text);
    const QString path = write(QStringLiteral("large.txt"), bytes);
    const QString whole = QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));

    edit.loadFromFile(path);
    edit.document()->setModified(false); // as the editor does after opening
    ASSERT_LT(edit.document()->characterCount(), 100000) << "the first screen waits for no more than its lines";
    edit.viewport()->repaint();
    ASSERT_TRUE(QTest::qWaitFor([&] { return edit.document()->characterCount() > 100000; }, 60000));
    EXPECT_EQ(edit.document()->toPlainText(), whole);
    EXPECT_EQ(edit.textCursor().position(), 0);
    EXPECT_FALSE(edit.document()->isModified());
    EXPECT_FALSE(edit.document()->isUndoAvailable());
    edit.setPlainTextMode(true);
    edit.saveToFile(path);
    EXPECT_EQ(readFileBytes(path), bytes);

    edit.loadFromFile(path);
    ASSERT_LT(edit.document()->characterCount(), 100000);
    QTest::keyClick(&edit, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(&edit, Qt::Key_X);
    EXPECT_EQ(edit.document()->toPlainText(), whole + u'x');
    edit.document()->undo();
    EXPECT_EQ(edit.document()->toPlainText(), whole);
}

// The rest of a large text file goes in while the event loop runs: a zero timer started after
// the first screen fires before the last line is in, keys posted then land where they would in
// the whole text, and the view ends up with every block where a layout of the whole file puts it.
TEST_F(RichEditLayout, TheEventLoopRunsWhileALargeTextFileIsCompleted)
{
    QString text;
    for (int line = 0; text.size() < 400000; ++line)
        text += QStringLiteral("%1行目 日本語の文書%2\r\n").arg(line).arg(QString(line % 7 * 9, u'字'));
    const QString path = write(QStringLiteral("answers.txt"), codec::toCp932(text));
    const QString whole = QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    edit.setWordWrap(true);

    edit.loadFromFile(path);
    edit.document()->setModified(false);
    edit.viewport()->repaint();
    int charactersWhenFired = -1;
    QTimer::singleShot(0, &edit, [&] {
        charactersWhenFired = edit.document()->characterCount();
        QCoreApplication::postEvent(&edit, new QKeyEvent(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier));
        QCoreApplication::postEvent(&edit,
                                    new QKeyEvent(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x")));
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return edit.document()->toPlainText() == whole + u'x'; }, 60000));
    EXPECT_GT(charactersWhenFired, 0);
    EXPECT_LT(charactersWhenFired, whole.size()) << "the timer fired before the load was complete";
    EXPECT_TRUE(edit.document()->isModified());
    edit.document()->undo();
    EXPECT_EQ(edit.document()->toPlainText(), whole);
    EXPECT_FALSE(edit.document()->isUndoAvailable());
    ASSERT_TRUE(settle());

    RichEdit atOnce;
    atOnce.resize(edit.size());
    atOnce.setWordWrap(true);
    atOnce.show();
    atOnce.loadFromFile(path);
    atOnce.completeLoad();
    qobject_cast<TextFlowLayout *>(atOnce.document()->documentLayout())->layoutAll();
    const std::vector<QRectF> parts = blockRects();
    ASSERT_EQ(int(parts.size()), atOnce.document()->blockCount());
    int i = 0;
    for (QTextBlock block = atOnce.document()->begin(); block.isValid(); block = block.next(), ++i)
        ASSERT_EQ(parts[i], atOnce.document()->documentLayout()->blockBoundingRect(block)) << "block " << i;
}

// A key, Ctrl+End, a page up and a format change while the rest is still being laid out: the
// layout finishes, everything lands where it should, and the editor has nothing left to do.
TEST_F(RichEditLayout, InputDuringTheLayoutLeavesItFinishing)
{
    const QString path = write(QStringLiteral("input.rtf"), japaneseRtf(8000, 120));
    edit.loadFromFile(path);
    QTest::keyClick(&edit, Qt::Key_X);
    QTest::keyClick(&edit, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(&edit, Qt::Key_PageUp);
    QTest::keyClick(&edit, Qt::Key_Right, Qt::ShiftModifier);
    edit.setSelStyle(TextAttributes::Bold);
    QTest::keyClick(&edit, Qt::Key_End, Qt::ControlModifier);
    ASSERT_FALSE(edit.isLaidOut());
    ASSERT_TRUE(settle());

    EXPECT_TRUE(edit.textCursor().atEnd());
    EXPECT_TRUE(edit.document()->toPlainText().startsWith(QLatin1Char('x')));
    // Every paragraph got its lines: none was taken as laid out while it was not.
    QAbstractTextDocumentLayout *any = edit.document()->documentLayout();
    qreal bottom = 0;
    for (QTextBlock block = edit.document()->begin(); block.isValid(); block = block.next()) {
        const QRectF rect = any->blockBoundingRect(block);
        ASSERT_GT(rect.height(), 0) << "block " << block.blockNumber();
        ASSERT_GE(rect.top(), bottom) << "block " << block.blockNumber();
        bottom = rect.bottom();
    }
    EXPECT_GE(any->documentSize().height(), bottom);
    const QRectF caret = layout()->caretRect(edit.textCursor().position());
    EXPECT_GE(caret.bottom(), edit.verticalScrollBar()->value());
    EXPECT_LE(caret.top(), edit.verticalScrollBar()->value() + edit.viewport()->height());
    // Nothing is left running: a layout step the repaint started comes before a zero timer
    // started after it, and would change the size or leave the layout unsettled.
    QSignalSpy sizes(layout(), &QAbstractTextDocumentLayout::documentSizeChanged);
    edit.viewport()->repaint();
    QTimer later;
    later.setSingleShot(true);
    later.start(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !later.isActive(); }, 30000));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(sizes.count(), 0);
    EXPECT_TRUE(edit.isLaidOut());
}

// 1638 points on 5,000 lines makes a document far taller than 2^23 pixels, where the fixed-point
// page arithmetic of Qt's own layout never finishes. The size is applied and the end reachable.
TEST_F(RichEditLayout, ASizeChangeBeyondTwoToTheTwentyThreePixelsFinishes)
{
    for (const bool wrap : {false, true}) {
        SCOPED_TRACE(wrap ? "word wrap" : "no wrap");
        QString text;
        for (int i = 0; i < (wrap ? 400 : 5000); ++i)
            text += QStringLiteral("日本語の文書を表示するソフトの試験です。\n");
        edit.setWordWrap(wrap);
        edit.setPlainText(text);
        edit.selectAll();
        edit.setSelSize(1638);
        ASSERT_TRUE(settle());
        EXPECT_EQ(edit.selAttributes().size, 1638);
        EXPECT_GT(layout()->documentSize().height(), 8388607.0);
        const int last = edit.document()->characterCount() - 3; // the last character of the last line
        const QRectF caret = layout()->caretRect(last);
        EXPECT_GT(caret.top(), 8388607.0);
        EXPECT_EQ(layout()->hitTest(QPointF(caret.left() + 1, caret.center().y()), Qt::FuzzyHit), last);
        QTest::keyClick(&edit, Qt::Key_End, Qt::ControlModifier);
        EXPECT_GT(edit.verticalScrollBar()->value(), 8388607 - edit.viewport()->height() * 4);
    }
}

// The caret's place and a click there name the same position, in short and long paragraphs,
// with and without word wrap.
TEST_F(RichEditLayout, CaretPlacesAndClicksAgree)
{
    struct Case {
        const char *name;
        int paragraphLength;
        bool wrap;
    };
    const Case cases[] = {
        {"short, wrapped", 300, true},
        {"short, one line each", 300, false},
        {"in pieces, wrapped", 60000, true},
        {"in pieces, one line", 60000, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QString text = blob(c.paragraphLength) + QLatin1Char('\n') + blob(c.paragraphLength / 3) + QLatin1Char('\n')
                       + blob(50);
        edit.setWordWrap(c.wrap);
        edit.setPlainText(text);
        ASSERT_TRUE(settle());
        EXPECT_EQ(layout()->isPieced(edit.document()->begin()), c.paragraphLength > TextFlowLayout::PieceThreshold);
        const int length = edit.document()->characterCount() - 1;
        for (int position = 0; position < length; position += 997) {
            if (edit.document()->characterAt(position) == QChar::ParagraphSeparator)
                continue;
            const QRectF caret = layout()->caretRect(position);
            ASSERT_TRUE(caret.isValid()) << position;
            const QRectF line = layout()->lineAt(position).rect;
            ASSERT_TRUE(line.contains(caret.center()) || line.intersects(caret)) << position;
            const int hit = layout()->hitTest(QPointF(caret.left() + 0.5, caret.center().y()), Qt::FuzzyHit);
            ASSERT_EQ(hit, position) << "caret " << caret.x() << "," << caret.y();
        }
    }
}

// A paragraph of many thousand characters is laid out in pieces that only the view knows:
// typing, the cursor keys across pieces, selecting, deleting and bold behave as anywhere else,
// and the document keeps its one paragraph.
TEST_F(RichEditLayout, AHugeParagraphIsEditedAsAnyOther)
{
    const QString text = blob(200000);
    edit.setWordWrap(true);
    edit.setPlainText(text);
    const QTextBlock block = edit.document()->begin();
    ASSERT_TRUE(layout()->isPieced(block));
    EXPECT_EQ(block.layout()->lineCount(), 0) << "the paragraph's own layout is never laid out";

    // Typing in the middle.
    caret(100000);
    QTest::keyClicks(&edit, QStringLiteral("xyz"));
    EXPECT_EQ(edit.document()->toPlainText(), text.left(100000) + QStringLiteral("xyz") + text.mid(100000));
    EXPECT_EQ(edit.textCursor().position(), 100003);
    EXPECT_EQ(edit.document()->blockCount(), 1);

    // Right and Left one character at a time, over every piece boundary on the way.
    caret(4000);
    for (int i = 1; i <= 200; ++i) {
        QTest::keyClick(&edit, Qt::Key_Right);
        ASSERT_EQ(edit.textCursor().position(), 4000 + i);
    }
    for (int i = 1; i <= 200; ++i) {
        QTest::keyClick(&edit, Qt::Key_Left);
        ASSERT_EQ(edit.textCursor().position(), 4200 - i);
    }

    // Home and End stay on the caret's line; Down goes one line down, in the same column.
    caret(50000);
    const TextFlowLayout::Line line = layout()->lineAt(50000);
    QTest::keyClick(&edit, Qt::Key_Home);
    EXPECT_EQ(edit.textCursor().position(), line.start);
    QTest::keyClick(&edit, Qt::Key_End);
    EXPECT_EQ(edit.textCursor().position(), line.end);
    caret(50000);
    const QRectF before = layout()->caretRect(50000);
    QTest::keyClick(&edit, Qt::Key_Down);
    const QRectF after = layout()->caretRect(edit.textCursor().position());
    EXPECT_NEAR(after.top(), before.bottom(), 2.0);
    EXPECT_NEAR(after.left(), before.left(), 20.0);
    QTest::keyClick(&edit, Qt::Key_Up);
    EXPECT_EQ(edit.textCursor().position(), 50000);

    // The caret is shown wherever it goes: Ctrl+End and back.
    QTest::keyClick(&edit, Qt::Key_End, Qt::ControlModifier);
    const QRectF end = layout()->caretRect(edit.textCursor().position());
    EXPECT_GE(end.top(), edit.verticalScrollBar()->value());
    EXPECT_LE(end.bottom(), edit.verticalScrollBar()->value() + edit.viewport()->height() + 1);

    // Select three characters with Shift+Right, make them bold; Delete removes one character.
    caret(120000);
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(&edit, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(edit.textCursor().selectedText(), edit.document()->toPlainText().mid(120000, 3));
    edit.setSelStyle(TextAttributes::Bold);
    auto boldAt = [this](int position) {
        QTextCursor c(edit.document());
        c.setPosition(position + 1);
        return c.charFormat().fontWeight() == QFont::Bold;
    };
    EXPECT_FALSE(boldAt(119999));
    EXPECT_TRUE(boldAt(120000));
    EXPECT_TRUE(boldAt(120002));
    EXPECT_FALSE(boldAt(120003));
    caret(130000);
    const QString whole = edit.document()->toPlainText();
    QTest::keyClick(&edit, Qt::Key_Delete);
    EXPECT_EQ(edit.document()->toPlainText(), whole.left(130000) + whole.mid(130001));
    EXPECT_EQ(edit.document()->blockCount(), 1);
    ASSERT_TRUE(settle());
    EXPECT_EQ(edit.document()->begin().layout()->lineCount(), 0);
}

// Typing through an input method in a huge paragraph: the composition is shown at the caret and
// the committed text lands there; the input method is told where the caret is on the screen.
TEST_F(RichEditLayout, AnInputMethodComposesInAHugeParagraph)
{
    const QString text = blob(200000);
    edit.setWordWrap(true);
    edit.setPlainText(text);
    ASSERT_TRUE(settle());
    caret(100000);
    QApplication::processEvents();
    const QRectF caretBefore = layout()->caretRect(100000);

    QInputMethodEvent composing(QStringLiteral("にほんご"),
                                {QInputMethodEvent::Attribute(QInputMethodEvent::Cursor, 4, 1)});
    QApplication::sendEvent(&edit, &composing);
    EXPECT_EQ(edit.document()->toPlainText(), text) << "a composition is not in the document";
    const QRect shown = edit.inputMethodQuery(Qt::ImCursorRectangle).toRect();
    EXPECT_TRUE(edit.viewport()->rect().intersects(shown)) << shown.x() << "," << shown.y();
    EXPECT_NEAR(shown.y() + edit.verticalScrollBar()->value(), caretBefore.top(), caretBefore.height() * 1.5)
        << "on the caret's line, not at the paragraph's top";
    edit.viewport()->repaint();

    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("日本語"));
    QApplication::sendEvent(&edit, &commit);
    EXPECT_EQ(edit.document()->toPlainText(), text.left(100000) + QStringLiteral("日本語") + text.mid(100000));
    EXPECT_EQ(edit.textCursor().position(), 100003);
    EXPECT_EQ(edit.document()->blockCount(), 1);
    ASSERT_TRUE(settle());
    QTest::keyClick(&edit, Qt::Key_Left);
    EXPECT_EQ(edit.textCursor().position(), 100002);
}

// While blocks above the view get their real heights, the text shown stays where it is.
TEST_F(RichEditLayout, TheViewStaysStillWhileBlocksAboveAreLaidOut)
{
    const QString path = write(QStringLiteral("still.rtf"), japaneseRtf(6000, 200, 11));
    edit.setWordWrap(true);
    edit.loadFromFile(path);
    edit.viewport()->repaint();
    QScrollBar *bar = edit.verticalScrollBar();
    bar->setValue(bar->maximum() / 2);
    edit.viewport()->repaint();
    ASSERT_FALSE(edit.isLaidOut());
    const int shown = edit.cursorForPosition(QPoint(4, 4)).position();
    ASSERT_TRUE(settle());
    const int now = edit.cursorForPosition(QPoint(4, 4)).position();
    const QTextBlock block = edit.document()->findBlock(shown);
    EXPECT_EQ(edit.document()->findBlock(now).blockNumber(), block.blockNumber());
    EXPECT_LE(qAbs(layout()->caretRect(now).top() - layout()->caretRect(shown).top()), 30);
}

// The view kept still in the middle of the document: what the window shows is what a fresh paint
// shows, at every moment of the layout, to the pixel. Blocks above move the view by whole pixels
// only, also where paragraph spacing is a fraction of a pixel (8 pt after each: 10.67 px).
TEST_F(RichEditLayout, WhatTheViewShowsWhileBlocksAboveAreLaidOutIsWhatIsThere)
{
    for (const QByteArray &spacing : {QByteArray(), QByteArray("\\sa160")}) {
        SCOPED_TRACE(spacing.isEmpty() ? "no paragraph spacing" : "8 pt after each paragraph");
        const QString path = write(QStringLiteral("shown.rtf"),
                                   japaneseRtf(6000, 200, 11).replace("\\pard", "\\pard" + spacing));
        edit.setWordWrap(true);
        edit.setCursorWidth(0);
        edit.loadFromFile(path);
        edit.viewport()->repaint();
        QScrollBar *bar = edit.verticalScrollBar();
        bar->setValue(bar->maximum() / 2);
        QWidget *view = edit.viewport();
        bool laidOut = false;
        for (int sample = 0; !laidOut; ++sample) {
            laidOut = edit.isLaidOut();
            QTest::qWait(50);
            QCoreApplication::sendPostedEvents(); // repaints already asked for, not another step
            const QRect place(view->mapTo(&edit, QPoint(0, 0)), view->size());
            const QImage shown = QGuiApplication::primaryScreen()
                                     ->grabWindow(edit.winId())
                                     .toImage()
                                     .convertToFormat(QImage::Format_RGB32)
                                     .copy(place);
            ASSERT_EQ(shown, view->grab().toImage().convertToFormat(QImage::Format_RGB32)) << "sample " << sample;
            ASSERT_LT(sample, 4800) << "the layout never finished";
        }
    }
}

// A copy is what was selected when it was made, whatever happens to the text after.
TEST_F(RichEditLayout, ACopyIsTakenWhenItIsMade)
{
    edit.setPlainText(QStringLiteral("aaaa bbbb"));
    QTextCursor cursor = edit.textCursor();
    cursor.setPosition(0);
    cursor.setPosition(4, QTextCursor::KeepAnchor);
    edit.setTextCursor(cursor);
    edit.setSelStyle(TextAttributes::Bold);
    QTest::keyClick(&edit, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClicks(&edit, QStringLiteral("zz"));
    EXPECT_EQ(edit.toPlainText(), QStringLiteral("zz bbbb"));
    caret(edit.document()->characterCount() - 1);
    QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit.toPlainText(), QStringLiteral("zz bbbbaaaa"));
    QTextCursor pasted(edit.document());
    pasted.setPosition(9);
    EXPECT_EQ(pasted.charFormat().fontWeight(), QFont::Bold);
}

} // namespace
