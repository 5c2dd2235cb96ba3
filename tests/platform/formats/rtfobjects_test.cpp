/*
 * Checks how pictures, shapes, embedded objects and tables pass through rtf::read and rtf::write.
 * A picture or object becomes one U+FFFC character whose format holds its size or mark, and its
 * RTF group is expected back byte for byte; a table becomes a QTextTable whose row definitions are
 * written again. Inputs come from fixtures and from short RTF strings in the tests, and a second
 * read and write of the result must change nothing. The last test has LibreOffice turn originals
 * and saved copies into HTML and compares their pictures and tables.
 */
#include "platform/formats/rtf/keptgroups.h"
#include "platform/formats/rtf/reader.h"
#include "platform/formats/rtf/rtfpicture.h"
#include "platform/formats/rtf/writer.h"
#include "platform/text/textproperties.h"

#include "support/testdata.h"

#include "officeview.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <gtest/gtest.h>

#include <iostream>

namespace {

using namespace libreoffice;

QByteArray fixture(const char *name)
{
    return readFileBytes(testDataPath(QStringLiteral("rtf/") + QLatin1String(name)));
}

// The object characters of doc that are pictures, by their formats.
QList<QTextCharFormat> pictures(const QTextDocument &doc)
{
    // A fragment can cover several neighbouring characters of equal format, so its format is added
    // once per character. Two copies of the same picture side by side count as 2.
    QList<QTextCharFormat> out;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().objectType() == textobject::Picture) {
                for (int i = 0; i < fragment.length(); ++i)
                    out.append(fragment.charFormat());
            }
        }
    }
    return out;
}

// Looks at the direct children of the root frame, so a table inside another table's cell is not in
// the list.
QList<QTextTable *> tables(const QTextDocument &doc)
{
    QList<QTextTable *> out;
    for (QTextFrame *frame : doc.rootFrame()->childFrames()) {
        if (auto *table = qobject_cast<QTextTable *>(frame))
            out.append(table);
    }
    return out;
}

QString cellText(QTextTable *table, int row, int column)
{
    const QTextTableCell cell = table->cellAt(row, column);
    QTextCursor cursor = cell.firstCursorPosition();
    cursor.setPosition(cell.lastPosition(), QTextCursor::KeepAnchor);
    return cursor.selectedText();
}

// The picture group as the fixture holds it, from its opening brace to the brace that closes it
// (and the \nonshppict group right after a \shppict one).
QByteArray groupIn(const QByteArray &rtf, const QByteArray &opening)
{
    // The opening must occur in rtf. Braces are counted as they stand, without regard to escapes
    // or \bin data, so use this for groups that have neither, such as pictures in hex.
    const qsizetype start = rtf.indexOf(opening);
    int depth = 0;
    qsizetype i = start;
    for (; i < rtf.size(); ++i) {
        if (rtf[i] == '{')
            ++depth;
        else if (rtf[i] == '}' && --depth == 0)
            break;
    }
    // i stands on the closing brace, hence the + 1: for {ab} at position 5, i ends at 8 and the
    // length is 4.
    QByteArray group = rtf.mid(start, i + 1 - start);
    // The fallback counts as part of the picture when it follows at once, without even a line
    // break between. It has to be in the expected bytes because it must be written back together
    // with the picture.
    if (opening.contains("shppict") && rtf.mid(i + 1).startsWith("{\\nonshppict"))
        group += groupIn(rtf.mid(i + 1), "{\\nonshppict");
    return group;
}

// What one fixture must give: the words its picture group starts with, the size in points, and the
// plain text with U+FFFC where the picture stands.
struct PictureCase {
    const char *file;
    const char *opening;
    QSizeF points;
    const char *text;
};

// Sizes are in points, 20 twips each: the PNG's goal height of 360 twips gives 18. The floating
// picture is looked up by its whole \shp group, since the shape is what has to be written back,
// not just the picture in it.
const PictureCase kPictureCases[] = {
    {"picture_png.rtf", "{\\*\\shppict", QSizeF(24, 18), "図: \uFFFC 終"},
    {"picture_jpeg.rtf", "{\\*\\shppict", QSizeF(15, 22.5), "Photo \uFFFC after"},
    {"picture_emf.rtf", "{\\pict", QSizeF(60, 45), "EMF \uFFFC"},
    // LibreOffice's floating picture: a shape whose properties hold the picture.
    {"picture_floating.rtf", "{\\shp", QSizeF(30, 22.5), "\uFFFC回り込みの図の段落です。\n次の段落。"},
};

TEST(RtfPictures, AreOneCharacterOfTheirSizeAndWrittenBackByteForByte)
{
    for (const PictureCase &c : kPictureCases) {
        SCOPED_TRACE(c.file);
        const QByteArray original = fixture(c.file);
        QTextDocument doc;
        ASSERT_TRUE(rtf::read(original, doc));
        EXPECT_EQ(doc.toPlainText(), QString::fromUtf8(c.text));
        const QList<QTextCharFormat> found = pictures(doc);
        // Stops the test here if the count is wrong, because found[0] is read next.
        ASSERT_EQ(found.size(), 1);
        EXPECT_DOUBLE_EQ(found[0].doubleProperty(textobject::PictureWidth), c.points.width());
        EXPECT_DOUBLE_EQ(found[0].doubleProperty(textobject::PictureHeight), c.points.height());

        // The expected bytes are cut from the fixture itself, so a decoded and newly encoded
        // picture would fail even if it looked the same: line breaks and the case of hex digits
        // count too.
        const QByteArray group = groupIn(original, c.opening);
        const QByteArray saved = rtf::write(doc);
        EXPECT_TRUE(saved.contains(group)) << saved.toStdString();
        QTextDocument again;
        ASSERT_TRUE(rtf::read(saved, again));
        EXPECT_EQ(again.toPlainText(), doc.toPlainText());
        EXPECT_EQ(rtf::write(again), saved);
    }
}

TEST(RtfPictures, DecodeTheShapePictureAndReadTheSizeWords)
{
    // The group passed in holds the picture twice, as PNG and as a metafile for older readers. The
    // parser has to choose the first and take its size words from there as well.
    const rtf::PictureData png = rtf::parsePicture(groupIn(fixture("picture_png.rtf"), "{\\*\\shppict"));
    EXPECT_EQ(png.kind, rtf::PictureData::Kind::Png); // not the \wmetafile8 fallback
    EXPECT_TRUE(png.bytes.startsWith("\x89PNG"));
    EXPECT_EQ(png.picw, 847);
    EXPECT_EQ(png.goalh, 360);

    const rtf::PictureData emf = rtf::parsePicture(groupIn(fixture("picture_emf.rtf"), "{\\pict"));
    EXPECT_EQ(emf.kind, rtf::PictureData::Kind::Emf);
    // The fixture has the metafile as hex digits; decoded, they must equal the separate binary
    // file byte for byte.
    EXPECT_EQ(emf.bytes, readFileBytes(testDataPath(QStringLiteral("metafiles/emf_rect.emf"))));

    // \bin data, with braces in it, and sizes from \picw in pixels or hundredths of a millimetre.
    const QByteArray bin = QByteArray("{\\pict\\dibitmap0\\picw40\\pich20\\bin4 {}\\}");
    const rtf::PictureData binary = rtf::parsePicture(bin);
    EXPECT_EQ(binary.bytes, QByteArray("{}\\}"));
    // 40 by 20 pixels at 96 to the inch are 30 by 15 points, 0.75 for each pixel.
    EXPECT_EQ(binary.shownSize(), QSizeF(30, 15));
    // For a metafile the same words count hundredths of a millimetre: 2540 is 25.4 mm, one inch or
    // 72 points, and 1270 is half of that.
    EXPECT_EQ(rtf::parsePicture("{\\pict\\wmetafile8\\picw2540\\pich1270 00}").shownSize(), QSizeF(72, 36));
}

TEST(RtfPictures, HugeDeclaredSizesAreBoundedAndStillKept)
{
    // The goals come to 75000 by 37500 points. The longer side is cut to kMaxPictureSide and the
    // other shrinks with it, so the 2:1 shape stays. The limit applies to the size shown; the size
    // words in the kept group are written as they were read.
    const QByteArray rtf = "{\\rtf1\\ansi x{\\pict\\pngblip\\picw100000\\pich100000\\picwgoal1500000\\pichgoal750000 "
                           "89504e47}y\\par}";
    QTextDocument doc;
    ASSERT_TRUE(rtf::read(rtf, doc));
    const QList<QTextCharFormat> found = pictures(doc);
    ASSERT_EQ(found.size(), 1);
    EXPECT_DOUBLE_EQ(found[0].doubleProperty(textobject::PictureWidth), rtf::kMaxPictureSide);
    EXPECT_DOUBLE_EQ(found[0].doubleProperty(textobject::PictureHeight), rtf::kMaxPictureSide / 2);
    EXPECT_TRUE(rtf::write(doc).contains(
        "x{\\pict\\pngblip\\picw100000\\pich100000\\picwgoal1500000\\pichgoal750000 89504e47}y"));
}

TEST(RtfPictures, AGroupThatDoesNotStartWithThePictureIsKeptFromItsWord)
{
    QTextDocument doc;
    // In the first group the bold b is ordinary text and the picture begins at \pict, and likewise
    // with x in the second. What is kept has no opening brace of its own, so one has to be added
    // on writing: x\pict 01 comes back as x{\pict 01}.
    ASSERT_TRUE(rtf::read("{\\rtf1\\ansi a{\\b b\\pict\\pngblip 00}{x\\pict 01}c\\par}", doc));
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("ab\uFFFCx\uFFFCc"));
    const QByteArray saved = rtf::write(doc);
    EXPECT_TRUE(saved.contains("{\\pict\\pngblip 00}")) << saved.toStdString();
    EXPECT_TRUE(saved.contains("x{\\pict 01}"));
}

// A shape or an embedded object is one character that shows what its writer left for readers
// without it, written back as it was read; only what is neither shown nor kept is reported lost.
TEST(RtfShapesAndObjects, AreOneCharacterShowingTheirResult)
{
    const QByteArray png = groupIn(fixture("picture_png.rtf"), "{\\*\\shppict");
    // Starts at the first {\pict and stops before the last brace, which drops one opening and one
    // closing brace. The rest still balances when it is set inside the shape's {\sv } and \shprslt
    // groups.
    const QByteArray pict = png.mid(png.indexOf("{\\pict"), png.lastIndexOf('}') - png.indexOf("{\\pict"));
    // In each case the group is placed between an a and a b. A null mark with an empty lost means
    // a picture is expected; a lost text means the group leaves no character at all.
    const struct {
        QByteArray group;
        const char *mark; // the object's shown text or sign; none for a picture
        bool markIsText;
        const char *lost; // what a save reports as lost
    } cases[] = {
        // A floating picture: its shape properties hold the picture, its result shows it.
        {"{\\shp{\\*\\shpinst\\shpleft0\\shptop0\\shpright480\\shpbottom360\\shpwr3{\\sp{\\sn shapeType}{\\sv 75}}"
         "{\\sp{\\sn pib}{\\sv "
             + pict + "}}}{\\shprslt\\par\\pard\\ql " + pict + "\\par}}",
         nullptr, false, ""},
        {"{\\object\\objemb\\objw800\\objh400{\\*\\objclass Excel.Sheet.8}{\\*\\objdata 0105000002000000}"
         "{\\result {\\rtlch \\u34920?\\u12398?\\u32080?\\u26524?\\par}}}",
         "表の結果", true, ""},
        {"{\\object\\objemb{\\*\\objdata 01050000}}", "オブジェクト", false, ""},
        {"{\\shp{\\*\\shpinst{\\sp{\\sn shapeType}{\\sv 1}}}{\\shprslt{\\*\\do\\dobxcolumn\\dobypara\\dprect}}}",
         "図形", false, ""},
        // A drawing object of its own is neither shown nor kept.
        {"{\\*\\do\\dobxcolumn\\dobypara\\dprect\\dpx0\\dpy0}", nullptr, false, "図形"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.group.left(60).toStdString());
        const QByteArray original = "{\\rtf1\\ansi\\ansicpg932 a" + c.group + "b\\par}";
        QTextDocument doc;
        ASSERT_TRUE(rtf::read(original, doc));
        // True when the expected text is not empty, which turns the expectations below round:
        // plain text ab, no object, and no check that the group was written.
        const bool lost = *c.lost != 0;
        EXPECT_EQ(doc.toPlainText(), lost ? QStringLiteral("ab") : QStringLiteral("a\uFFFCb"));
        EXPECT_EQ(pictures(doc).size(), !lost && !c.mark ? 1 : 0);
        if (c.mark) {
            QTextCursor cursor(&doc);
            // charFormat() gives the format of the character before the cursor. With a at 0 and
            // the object at 1, position 2 is the one that reports the object.
            cursor.setPosition(2);
            EXPECT_TRUE(rtf::kept::isKeptObject(cursor.charFormat()));
            // For the spreadsheet the mark is read from its \result group: 34920, 12398, 32080 and
            // 26524 are the characters 表の結果, and the ? after each is the substitute for readers
            // without Unicode, which is skipped.
            EXPECT_EQ(cursor.charFormat().stringProperty(textproperty::KeptMark), QString::fromUtf8(c.mark));
            EXPECT_EQ(cursor.charFormat().boolProperty(textproperty::KeptMarkIsText), c.markIsText);
        }
        // Where nothing was lost the list must be empty, so a kept object that is reported as lost
        // as well also fails.
        EXPECT_EQ(rtf::kept::documentParts(doc).lost.join(u' '), QString::fromUtf8(c.lost));
        const QByteArray saved = rtf::write(doc);
        if (!lost) {
            // With a and b in the searched text, the group has to come back at its place and with
            // nothing put in between, not just somewhere in the file.
            EXPECT_TRUE(saved.contains("a" + c.group + "b")) << saved.toStdString();
        }
        QTextDocument again;
        ASSERT_TRUE(rtf::read(saved, again));
        EXPECT_EQ(again.toPlainText(), doc.toPlainText());
        EXPECT_EQ(rtf::write(again), saved);
    }
}

TEST(RtfTables, ATableIsReadWithItsCellsAndFormats)
{
    QTextDocument doc;
    ASSERT_TRUE(rtf::read(fixture("table_2x2.rtf"), doc));
    const QList<QTextTable *> found = tables(doc);
    ASSERT_EQ(found.size(), 1);
    QTextTable *table = found[0];
    ASSERT_EQ(table->rows(), 2);
    ASSERT_EQ(table->columns(), 2);
    EXPECT_EQ(cellText(table, 0, 0), QStringLiteral("A1"));
    EXPECT_EQ(cellText(table, 0, 1), QStringLiteral("B1"));
    EXPECT_EQ(cellText(table, 1, 0), QStringLiteral("A2"));
    EXPECT_EQ(cellText(table, 1, 1), QStringLiteral("B2"));
    // Bold is checked in the first cell and italic in the last, so formats that slipped into a
    // neighbouring cell would be noticed.
    EXPECT_EQ(table->cellAt(0, 0).firstCursorPosition().block().begin().fragment().charFormat().fontWeight(),
              QFont::Bold);
    EXPECT_TRUE(table->cellAt(1, 1).firstCursorPosition().block().begin().fragment().charFormat().fontItalic());
    EXPECT_EQ(doc.begin().text(), QStringLiteral("Before"));
    EXPECT_EQ(doc.lastBlock().text(), QStringLiteral("After"));
    const QList<QTextLength> widths = table->format().columnWidthConstraints();
    ASSERT_EQ(widths.size(), 2);
    // 15 twips make a pixel at 96 to the inch, so 3000 gives 200. The second division is one of
    // integers: 4000 / 15 is 266, and the reader has to arrive at that whole number.
    EXPECT_EQ(widths[0].rawValue(), 3000 / 15);
    EXPECT_EQ(widths[1].rawValue(), 4000 / 15);
}

TEST(RtfTables, AreWrittenBackAsRowsWithTheirDefinitions)
{
    const QByteArray original = fixture("table_2x2.rtf");
    QTextDocument doc;
    ASSERT_TRUE(rtf::read(original, doc));
    const QByteArray saved = rtf::write(doc);
    // Each row's definition as read, the borders of the first row's cells not those of the second.
    const qsizetype firstRow = original.indexOf("\\trowd");
    const qsizetype secondRow = original.indexOf("\\trowd", firstRow + 1);
    const QByteArray definition1 = original.mid(firstRow, original.indexOf("\\pard", firstRow) - firstRow);
    const QByteArray definition2 = original.mid(secondRow, original.indexOf("\\pard", secondRow) - secondRow);
    EXPECT_TRUE(saved.contains(definition1)) << saved.toStdString();
    EXPECT_TRUE(saved.contains(definition2));
    // The last cell of each row is followed directly by \row, with no definition in between, and
    // each of the 2 x 2 cells has one \intbl.
    EXPECT_EQ(saved.count("\\cell\\row"), 2);
    EXPECT_EQ(saved.count("\\intbl"), 4);

    QTextDocument again;
    ASSERT_TRUE(rtf::read(saved, again));
    ASSERT_EQ(tables(again).size(), 1);
    EXPECT_EQ(tables(again)[0]->rows(), 2);
    EXPECT_EQ(tables(again)[0]->columns(), 2);
    EXPECT_EQ(again.toPlainText(), doc.toPlainText());
    EXPECT_EQ(rtf::write(again), saved);
}

// A piece of RTF without its outer braces, the size of the table it must give, its cells, and the
// text of the last block after it.
struct TableCase {
    const char *name;
    const char *body;
    int rows;
    int columns;
    QStringList cells; // row by row
    QString after;
};

// In the nested case each \nestcell becomes a tab and the \nesttableprops and \nonesttables groups
// add nothing, so in1, in2 and out end up in one cell. In the loose case the closing group takes
// \intbl away, yet b and c still belong to the open row, which grows to 3 columns although one
// \cellx was given.
const TableCase kTableCases[] = {
    // Word 97: \intbl before \row, the definition before the cells only.
    {"word97",
     "\\trowd\\trgaph108\\cellx2000\\cellx4000\\pard\\intbl a\\cell b\\cell\\pard\\intbl\\row\\pard z\\par",
     1,
     2,
     {"a", "b"},
     "z"},
    // Word 2000 and later: the definition before and after the cells, a paragraph in a cell.
    {"word2000",
     "\\pard\\intbl x\\par y\\cell q\\cell\\trowd\\cellx1000\\cellx2000\\row\\trowd\\cellx1000\\cellx2000\\pard\\intbl "
     "r\\cell\\cell\\row\\pard",
     2,
     2,
     {"x\u2029y", "q", "r", ""},
     ""},
    // Nested tables read flattened into the outer cell: their text stays.
    {"nested",
     "\\trowd\\cellx5000\\pard\\intbl\\itap2 in1\\nestcell in2\\nestcell{\\*\\nesttableprops\\trowd\\cellx1000\\cellx2000"
     "\\nestrow}{\\nonesttables\\par}\\itap1 out\\cell\\row\\pard",
     1,
     1,
     {"in1\tin2\tout"},
     ""},
    // More cells than \cellx, and text after a \cell whose \intbl a group closed.
    {"loose", "\\trowd\\cellx1000{\\intbl a\\cell}b\\cell c\\cell\\row", 1, 3, {"a", "b", "c"}, ""},
};

TEST(RtfTables, WordAndNestedFormsKeepTheirText)
{
    for (const TableCase &c : kTableCases) {
        SCOPED_TRACE(c.name);
        QTextDocument doc;
        ASSERT_TRUE(rtf::read(QByteArray("{\\rtf1\\ansi ") + c.body + "}", doc));
        const QList<QTextTable *> found = tables(doc);
        ASSERT_EQ(found.size(), 1);
        // The size is asserted before the cells are read, since the loop below asks for cells by
        // the expected number of columns.
        ASSERT_EQ(found[0]->rows(), c.rows);
        ASSERT_EQ(found[0]->columns(), c.columns);
        // The index runs along the rows: with 2 columns, cell 2 is row 1, column 0, which is r in
        // the word2000 case.
        for (int i = 0; i < c.cells.size(); ++i)
            EXPECT_EQ(cellText(found[0], i / c.columns, i % c.columns), c.cells[i]) << i;
        // Qt keeps a block after a table, so where nothing follows the last \row this is an empty
        // block and not the text of the last cell.
        EXPECT_EQ(doc.lastBlock().text(), c.after);
        QTextDocument again;
        ASSERT_TRUE(rtf::read(rtf::write(doc), again));
        EXPECT_EQ(again.toPlainText(), doc.toPlainText());
        ASSERT_EQ(tables(again).size(), 1);
        // The writer must give each column its edge, so that a table with more cells than \cellx
        // words has the same width when it is read again.
        EXPECT_EQ(tables(again)[0]->columns(), c.columns);
    }
}

TEST(RtfTables, ATableMadeInTheEditorGetsWidthsAndBorders)
{
    QTextDocument doc;
    QTextCursor cursor(&doc);
    cursor.insertText(QStringLiteral("top"));
    QTextTableFormat format;
    // This table was not read from a file, so there is no row definition to repeat and the writer
    // has to make one from the format.
    format.setColumnWidthConstraints({QTextLength(QTextLength::FixedLength, 100),
                                      QTextLength(QTextLength::FixedLength, 50)});
    QTextTable *table = cursor.insertTable(1, 2, format);
    table->cellAt(0, 1).firstCursorPosition().insertText(QStringLiteral("v"));
    const QByteArray saved = rtf::write(doc);
    // \cellx is the right edge of a cell measured from the start of the row, not its width: 100
    // pixels are 1500 twips, and the 50 pixels of the second cell add 750 to make 2250.
    EXPECT_TRUE(saved.contains("\\cellx1500")) << saved.toStdString();
    EXPECT_TRUE(saved.contains("\\cellx2250"));
    QTextDocument again;
    ASSERT_TRUE(rtf::read(saved, again));
    ASSERT_EQ(tables(again).size(), 1);
    EXPECT_EQ(cellText(tables(again)[0], 0, 1), QStringLiteral("v"));
}

// ---- LibreOffice ---------------------------------------------------------------------------

TEST(RtfLibreOffice, SavedPicturesAndTablesShowAsTheOriginalsDo)
{
    if (office().isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed: scripts/install-deps.sh installs it";
    std::cout << "[ LibreOffice ] " << office().toStdString() << std::endl;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const char *files[] = {"picture_png.rtf", "picture_jpeg.rtf", "picture_emf.rtf", "picture_floating.rtf",
                           "table_2x2.rtf"};
    // The profile lies in the temporary directory, apart from the user's own. The files are added
    // to the same list, so one start of LibreOffice converts all ten.
    QStringList arguments{"--headless",   "-env:UserInstallation=file://" + dir.filePath("profile"),
                          "--convert-to", "html",
                          "--outdir",     dir.filePath("out")};
    for (const char *file : files) {
        // Drops the four characters of .rtf. The two suffixes keep the original and the saved copy
        // from overwriting each other in the output directory, where LibreOffice names its results
        // after the inputs.
        const QString name = QString::fromLatin1(file).chopped(4);
        const QByteArray original = fixture(file);
        QTextDocument doc;
        ASSERT_TRUE(rtf::read(original, doc));
        writeFileBytes(dir.filePath(name + "_original.rtf"), original);
        writeFileBytes(dir.filePath(name + "_saved.rtf"), rtf::write(doc));
        arguments << dir.filePath(name + "_original.rtf") << dir.filePath(name + "_saved.rtf");
    }
    QProcess process;
    process.setWorkingDirectory(dir.path());
    process.start(office(), arguments);
    ASSERT_TRUE(process.waitForFinished(240000)) << "LibreOffice did not finish";
    for (const char *file : files) {
        SCOPED_TRACE(file);
        const QString name = QString::fromLatin1(file).chopped(4);
        const QString original = QString::fromUtf8(readFileBytes(dir.filePath("out/" + name + "_original.html")));
        const QString saved = QString::fromUtf8(readFileBytes(dir.filePath("out/" + name + "_saved.html")));
        // Without a converted original there is nothing to compare, and the error output of
        // LibreOffice is the best hint why.
        ASSERT_FALSE(original.isEmpty()) << process.readAllStandardError().toStdString();
        const Shape shape = shapeOf(original);
        EXPECT_EQ(shapeOf(saved), shape);
        const bool table = name.startsWith(QLatin1String("table"));
        // Two empty pages would also compare as equal, so the original is checked against fixed
        // numbers: one picture and no table, or for the table fixture no picture and a single
        // entry of 2 and 2.
        EXPECT_EQ(shape.pictures.size(), table ? 0 : 1) << shape;
        const QList<QList<int>> expected = table ? QList<QList<int>>{{2, 2}} : QList<QList<int>>{};
        EXPECT_EQ(shape.tables, expected) << shape;
    }
}

} // namespace
