/*
 * Loads RTF pictures and tables into a RichEdit and checks how they are drawn, edited and saved.
 * Each test begins with load(), which goes through a real file and waits for the layout. After
 * that it inspects grabbed viewport pixels, layout rectangles, the plain text or the RTF written
 * back from the document. A picture is found as an object replacement character in the text, and a
 * table as the first child frame of the root frame. Editing tests act through the widget's cursor,
 * clipboard, keys and undo, so the order of their steps matters.
 */
#include "platform/formats/rtf/reader.h"
#include "platform/formats/rtf/writer.h"
#include "platform/text/richedit.h"
#include "platform/text/textflowlayout.h"
#include "platform/text/textproperties.h"
#include "support/testdata.h"

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <gtest/gtest.h>

namespace {

// GoogleTest builds a new fixture for each test, so widget, undo history and directory start
// fresh. The system clipboard is shared, which is why the tests that paste first cut or copy
// something themselves.
class RichEditObjects : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The viewport must be large enough for the pictures to be visible, because the pixel
        // counts see just what is on screen.
        edit.resize(500, 300);
        edit.show();
        QApplication::processEvents();
    }

    // Can be called more than once in a test: the same file is overwritten and loaded again. It
    // returns void because ASSERT_TRUE needs that.
    void load(const QByteArray &rtf)
    {
        const QString path = m_dir.filePath(QStringLiteral("in.rtf"));
        writeFileBytes(path, rtf);
        edit.loadFromFile(path);
        // qWaitFor() keeps processing events while it polls, so layout work that depends on the
        // event loop can finish. Measuring or grabbing before isLaidOut() could catch a half-done
        // document.
        ASSERT_TRUE(QTest::qWaitFor([this] { return edit.isLaidOut(); }, 60000));
    }

    QImage shown()
    {
        edit.viewport()->repaint();
        // A fixed 32-bit format lets pixel() results be compared as plain RGB values, whatever
        // format the platform's pixmap has.
        return edit.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    // Counts the pixels close to a colour. The tolerance is for the sum of the three channel
    // differences, not for each one: against (200, 30, 30), the pixel (190, 40, 45) is off by 10 +
    // 10 + 15 = 35 and still counts at 40. A tolerance of 0 asks for the exact colour.
    static int count(const QImage &image, QRgb colour, int tolerance = 40)
    {
        int n = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                n += qAbs(qRed(p) - qRed(colour)) + qAbs(qGreen(p) - qGreen(colour)) + qAbs(qBlue(p) - qBlue(colour))
                     <= tolerance;
            }
        }
        return n;
    }

    // Gives -1 when the text holds no object. The tests use the index directly as a cursor
    // position in the document.
    int objectPosition() const { return edit.toPlainText().indexOf(QChar(QChar::ObjectReplacementCharacter)); }

    // Null when the root frame has no child frame or the first one is not a table. The document
    // owns the table, so after an edit that removes or restores it, ask again rather than keep the
    // pointer.
    QTextTable *table() const
    {
        const QList<QTextFrame *> frames = edit.document()->rootFrame()->childFrames();
        return frames.isEmpty() ? nullptr : qobject_cast<QTextTable *>(frames.first());
    }

    QTemporaryDir m_dir;
    RichEdit edit;
};

// The fixtures' pictures: a PNG half red, a JPEG green with a yellow square.
TEST_F(RichEditObjects, PicturesAreDrawnAtTheirSize)
{
    load(readFileBytes(testDataPath(QStringLiteral("rtf/picture_png.rtf"))));
    const QImage png = shown();
    const qreal scale = edit.logicalDpiY() / 72.0;
    const int redPixels = count(png, qRgb(200, 30, 30));
    // RTF sizes are turned into pixels by the widget's resolution. At 96 dpi the scale is 4/3, so
    // this gives 16 * 24 = 384 pixels, and the checks below accept 308 to 459 to leave room for
    // smoothed edges.
    const int expected = qRound(12 * scale) * qRound(18 * scale); // the left half of 24 x 18 points
    EXPECT_GT(redPixels, expected * 8 / 10);
    EXPECT_LT(redPixels, expected * 12 / 10);

    load(readFileBytes(testDataPath(QStringLiteral("rtf/picture_jpeg.rtf"))));
    // JPEG compression shifts colours a little, so this relies on the default tolerance and a low
    // minimum.
    EXPECT_GT(count(shown(), qRgb(240, 220, 0)), 20);
}

// Bitmaps without a file header: a packed DIB (2 x 2, 24 bits, rows from the bottom, padded to
// four bytes) and a device-dependent bitmap (2 x 2, 24 bits, rows of \wbmwidthbytes).
TEST_F(RichEditObjects, BitmapsAreDrawn)
{
    // Both formats store a pixel as blue, green, red: 0000ff is red and ff0000 is blue. A DIB row
    // is 6 bytes of pixels and 2 of padding, while the second bitmap's rows are 6 bytes with none.
    // Reading either with the wrong stride or channel order changes the colour.
    const struct {
        const char *group;
        QRgb colour;
    } cases[] = {
        {"{\\pict\\dibitmap0\\picw2\\pich2\\picwgoal1440\\pichgoal1440 "
         "28000000020000000200000001001800000000000000000000000000000000000000000000000000"
         "0000ff0000ff00000000ff0000ff0000}",
         qRgb(255, 0, 0)},
        {"{\\pict\\wbitmap0\\picw2\\pich2\\wbmbitspixel24\\wbmplanes1\\wbmwidthbytes6\\picwgoal1440\\pichgoal1440 "
         "ff0000ff0000ff0000ff0000}",
         qRgb(0, 0, 255)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.group);
        load(QByteArray("{\\rtf1\\ansi ") + c.group + "\\par}");
        // 1440 twips are one inch, about 96 x 96 = 9216 pixels at 96 dpi. The minimum of 3600
        // shows that the 2 x 2 bitmap was scaled up, and tolerance 0 that no other colour was
        // mixed into that area.
        EXPECT_GT(count(shown(), c.colour, 0), 60 * 60);
    }
}

TEST_F(RichEditObjects, MetafilesAreDrawnAndUndecodablePicturesShowAPlaceholder)
{
    load(readFileBytes(testDataPath(QStringLiteral("rtf/picture_emf.rtf"))));
    const QImage withPicture = shown();
    // This exact grey is the placeholder's fill, so finding none of it means the metafile itself
    // was drawn.
    EXPECT_EQ(count(withPicture, qRgb(0xF0, 0xF0, 0xF0), 0), 0);
    QTextCursor cursor = edit.textCursor();
    cursor.setPosition(objectPosition());
    // The metafile's colours are not assumed. Deleting its single character and comparing both
    // grabs shows whether it had left marks on the screen.
    cursor.deleteChar();
    const QImage without = shown();
    int differ = 0;
    for (int y = 0; y < qMin(without.height(), withPicture.height()); ++y)
        for (int x = 0; x < qMin(without.width(), withPicture.width()); ++x)
            differ += withPicture.pixel(x, y) != without.pixel(x, y);
    EXPECT_GT(differ, 100);

    // A PNG whose header says 100,000 x 100,000 pixels is not decoded.
    const QByteArray huge = "{\\rtf1\\ansi {\\pict\\pngblip\\picw100\\pich100\\picwgoal1440\\pichgoal1440 "
                            "89504e470d0a1a0a0000000d49484452000186a0000186a00806000000}\\par}";
    load(huge);
    EXPECT_GT(count(shown(), qRgb(0xF0, 0xF0, 0xF0), 0), 1000);
    // The picture is saved with its original data although it could not be shown. mid() skips the
    // 12 characters of "{\rtf1\ansi " and leaves out the last 6, "}\par}", so the search covers
    // the group from "{\pict" to its last hex digit.
    EXPECT_TRUE(rtf::write(*edit.document()).contains(huge.mid(12, huge.size() - 12 - 6)));
}

TEST_F(RichEditObjects, APictureIsCutPastedAndUndoneAsOneCharacter)
{
    const QByteArray original = readFileBytes(testDataPath(QStringLiteral("rtf/picture_png.rtf")));
    load(original);
    const QString text = edit.toPlainText();
    const int at = objectPosition();
    ASSERT_GE(at, 0);
    QTextCursor cursor = edit.textCursor();
    cursor.setPosition(at);
    cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
    EXPECT_EQ(cursor.selectionEnd() - cursor.selectionStart(), 1);
    // textCursor() returns a copy, so a selection made on it reaches the widget only through
    // setTextCursor().
    edit.setTextCursor(cursor);
    edit.cut();
    EXPECT_EQ(objectPosition(), -1);
    EXPECT_FALSE(rtf::write(*edit.document()).contains("\\pngblip"));
    edit.undo();
    EXPECT_EQ(edit.toPlainText(), text);
    // Undo restored the first picture but left the clipboard alone, so pasting at the end makes a
    // second one. Hence the counts of 2 below.
    cursor.movePosition(QTextCursor::End);
    edit.setTextCursor(cursor);
    edit.paste();
    const QByteArray saved = rtf::write(*edit.document());
    EXPECT_EQ(saved.count("\\pngblip"), 2);
    EXPECT_EQ(saved.count("{\\nonshppict"), 2);
    // Typed after the picture, text is text.
    QTest::keyClicks(&edit, QStringLiteral("ab"));
    EXPECT_TRUE(edit.toPlainText().endsWith(QStringLiteral("\uFFFCab")));
    EXPECT_EQ(rtf::write(*edit.document()).count("\\pngblip"), 2);
}

TEST_F(RichEditObjects, TableCellsLieSideBySideInRows)
{
    load(readFileBytes(testDataPath(QStringLiteral("rtf/table_2x2.rtf"))));
    QTextTable *t = table();
    ASSERT_NE(t, nullptr);
    const QAbstractTextDocumentLayout *layout = edit.document()->documentLayout();
    // Asks the layout anew at each call, so it also gives the moved positions after the edit
    // below. It measures the first block of a cell only.
    auto rect = [&](int row, int column) {
        return layout->blockBoundingRect(t->cellAt(row, column).firstCursorPosition().block());
    };
    const QRectF a1 = rect(0, 0), b1 = rect(0, 1), a2 = rect(1, 0), b2 = rect(1, 1);
    EXPECT_DOUBLE_EQ(a1.top(), b1.top());
    EXPECT_GE(b1.left(), a1.right());
    EXPECT_DOUBLE_EQ(a2.top(), b2.top());
    EXPECT_GT(a2.top(), a1.bottom());
    EXPECT_DOUBLE_EQ(a1.left(), a2.left());
    const QRectF before = layout->blockBoundingRect(edit.document()->begin());
    const QRectF after = layout->blockBoundingRect(edit.document()->lastBlock());
    EXPECT_LT(before.bottom(), a1.top());
    EXPECT_GT(after.top(), a2.bottom());
    // A click in a cell puts the caret there.
    const int hit = layout->hitTest(b2.center(), Qt::FuzzyHit);
    EXPECT_EQ(t->cellAt(hit).row(), 1);
    EXPECT_EQ(t->cellAt(hit).column(), 1);
    // A taller cell makes its row taller and moves what follows down.
    QTextCursor cursor = t->cellAt(0, 0).lastCursorPosition();
    cursor.insertBlock();
    cursor.insertText(QStringLiteral("more"));
    EXPECT_DOUBLE_EQ(rect(0, 1).top(), a1.top());
    // a1, a2 and after are copies taken before the edit, so they still hold the old positions to
    // compare with.
    EXPECT_GT(rect(1, 0).top(), a2.top() + 5);
    EXPECT_GT(layout->blockBoundingRect(edit.document()->lastBlock()).top(), after.top() + 5);
}

TEST_F(RichEditObjects, TabGoesToTheNextCellAndTypingFillsIt)
{
    load(readFileBytes(testDataPath(QStringLiteral("rtf/table_2x2.rtf"))));
    QTextTable *t = table();
    ASSERT_NE(t, nullptr);
    edit.setFocus();
    edit.setTextCursor(t->cellAt(0, 0).lastCursorPosition());
    QTest::keyClick(&edit, Qt::Key_Tab);
    EXPECT_EQ(t->cellAt(edit.textCursor()).column(), 1);
    // Tab selects the content of the cell it enters, which is why the typing below replaces "B1"
    // instead of adding to it.
    EXPECT_EQ(edit.textCursor().selectedText(), QStringLiteral("B1"));
    QTest::keyClicks(&edit, QStringLiteral("new"));
    QTest::keyClick(&edit, Qt::Key_Tab);
    // From the last column, Tab goes on to the next row, and Shift+Tab returns to the cell just
    // filled.
    EXPECT_EQ(t->cellAt(edit.textCursor()).row(), 1);
    QTest::keyClick(&edit, Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(t->cellAt(edit.textCursor()).row(), 0);
    EXPECT_EQ(t->cellAt(edit.textCursor()).column(), 1);

    QTextDocument saved;
    ASSERT_TRUE(rtf::read(rtf::write(*edit.document()), saved));
    // value(0) gives null for an empty list, so a lost table fails the assertion below instead of
    // reading out of range.
    auto *again = qobject_cast<QTextTable *>(saved.rootFrame()->childFrames().value(0));
    ASSERT_NE(again, nullptr);
    QTextCursor cell = again->cellAt(0, 1).firstCursorPosition();
    cell.setPosition(again->cellAt(0, 1).lastPosition(), QTextCursor::KeepAnchor);
    EXPECT_EQ(cell.selectedText(), QStringLiteral("new"));
}

TEST_F(RichEditObjects, ATableSelectedWithTheTextAroundItIsDeletedWhole)
{
    load(readFileBytes(testDataPath(QStringLiteral("rtf/table_2x2.rtf"))));
    QTextCursor cursor(edit.document());
    cursor.setPosition(3);                                                                    // in "Before"
    cursor.setPosition(edit.document()->lastBlock().position() + 2, QTextCursor::KeepAnchor); // in "After"
    edit.setTextCursor(cursor);
    edit.setFocus();
    QTest::keyClick(&edit, Qt::Key_Delete);
    EXPECT_EQ(table(), nullptr);
    // "Bef" is left of "Before" and "ter" of "After", joined in one paragraph once the table
    // between them is gone.
    EXPECT_EQ(edit.toPlainText(), QStringLiteral("Befter"));
    EXPECT_FALSE(rtf::write(*edit.document()).contains("\\cell"));
    edit.undo();
    ASSERT_NE(table(), nullptr);
    EXPECT_EQ(table()->rows(), 2);
}

TEST_F(RichEditObjects, ATableAndAPictureCopiedArePastedAsTheyAre)
{
    QByteArray rtf = readFileBytes(testDataPath(QStringLiteral("rtf/table_2x2.rtf")));
    // The single byte 00 is no valid metafile, so the picture can survive copying only if its data
    // is carried along unread.
    rtf.insert(rtf.lastIndexOf("After"), "{\\pict\\emfblip\\picwgoal600\\pichgoal600 00}");
    load(rtf);
    edit.selectAll();
    edit.copy();
    QTextCursor cursor = edit.textCursor();
    cursor.movePosition(QTextCursor::End);
    edit.setTextCursor(cursor);
    edit.paste();
    EXPECT_EQ(edit.document()->rootFrame()->childFrames().size(), 2);
    const QByteArray saved = rtf::write(*edit.document());
    // Two tables of two rows each give four row ends.
    EXPECT_EQ(saved.count("\\cell\\row"), 4);
    EXPECT_EQ(saved.count("{\\pict\\emfblip\\picwgoal600\\pichgoal600 00}"), 2);
}

} // namespace
