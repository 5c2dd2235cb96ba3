#include "platform/formats/rtf/reader.h"
#include "platform/formats/rtf/rtfpicture.h"
#include "platform/formats/rtf/writer.h"
#include "platform/text/textproperties.h"

#include "support/testdata.h"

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

QByteArray fixture(const char *name)
{
    return readFileBytes(testDataPath(QStringLiteral("rtf/") + QLatin1String(name)));
}

// The object characters of doc that are pictures, by their formats.
QList<QTextCharFormat> pictures(const QTextDocument &doc)
{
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
    const qsizetype start = rtf.indexOf(opening);
    int depth = 0;
    qsizetype i = start;
    for (; i < rtf.size(); ++i) {
        if (rtf[i] == '{')
            ++depth;
        else if (rtf[i] == '}' && --depth == 0)
            break;
    }
    QByteArray group = rtf.mid(start, i + 1 - start);
    if (opening.contains("shppict") && rtf.mid(i + 1).startsWith("{\\nonshppict"))
        group += groupIn(rtf.mid(i + 1), "{\\nonshppict");
    return group;
}

struct PictureCase {
    const char *file;
    const char *opening;
    QSizeF points;
    const char *text;
};

const PictureCase kPictureCases[] = {
    {"picture_png.rtf", "{\\*\\shppict", QSizeF(24, 18), "図: \uFFFC 終"},
    {"picture_jpeg.rtf", "{\\*\\shppict", QSizeF(15, 22.5), "Photo \uFFFC after"},
    {"picture_emf.rtf", "{\\pict", QSizeF(60, 45), "EMF \uFFFC"},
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
        ASSERT_EQ(found.size(), 1);
        EXPECT_DOUBLE_EQ(found[0].doubleProperty(textobject::PictureWidth), c.points.width());
        EXPECT_DOUBLE_EQ(found[0].doubleProperty(textobject::PictureHeight), c.points.height());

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
    const rtf::PictureData png = rtf::parsePicture(groupIn(fixture("picture_png.rtf"), "{\\*\\shppict"));
    EXPECT_EQ(png.kind, rtf::PictureData::Kind::Png); // not the \wmetafile8 fallback
    EXPECT_TRUE(png.bytes.startsWith("\x89PNG"));
    EXPECT_EQ(png.picw, 847);
    EXPECT_EQ(png.goalh, 360);

    const rtf::PictureData emf = rtf::parsePicture(groupIn(fixture("picture_emf.rtf"), "{\\pict"));
    EXPECT_EQ(emf.kind, rtf::PictureData::Kind::Emf);
    EXPECT_EQ(emf.bytes, readFileBytes(testDataPath(QStringLiteral("metafiles/emf_rect.emf"))));

    // \bin data, with braces in it, and sizes from \picw in pixels or hundredths of a millimetre.
    const QByteArray bin = QByteArray("{\\pict\\dibitmap0\\picw40\\pich20\\bin4 {}\\}");
    const rtf::PictureData binary = rtf::parsePicture(bin);
    EXPECT_EQ(binary.bytes, QByteArray("{}\\}"));
    EXPECT_EQ(binary.shownSize(), QSizeF(30, 15));
    EXPECT_EQ(rtf::parsePicture("{\\pict\\wmetafile8\\picw2540\\pich1270 00}").shownSize(), QSizeF(72, 36));
}

TEST(RtfPictures, HugeDeclaredSizesAreBoundedAndStillKept)
{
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
    ASSERT_TRUE(rtf::read("{\\rtf1\\ansi a{\\b b\\pict\\pngblip 00}{x\\pict 01}c\\par}", doc));
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("ab\uFFFCx\uFFFCc"));
    const QByteArray saved = rtf::write(doc);
    EXPECT_TRUE(saved.contains("{\\pict\\pngblip 00}")) << saved.toStdString();
    EXPECT_TRUE(saved.contains("x{\\pict 01}"));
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
    EXPECT_EQ(table->cellAt(0, 0).firstCursorPosition().block().begin().fragment().charFormat().fontWeight(),
              QFont::Bold);
    EXPECT_TRUE(table->cellAt(1, 1).firstCursorPosition().block().begin().fragment().charFormat().fontItalic());
    EXPECT_EQ(doc.begin().text(), QStringLiteral("Before"));
    EXPECT_EQ(doc.lastBlock().text(), QStringLiteral("After"));
    const QList<QTextLength> widths = table->format().columnWidthConstraints();
    ASSERT_EQ(widths.size(), 2);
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

struct TableCase {
    const char *name;
    const char *body;
    int rows;
    int columns;
    QStringList cells; // row by row
    QString after;
};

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
        ASSERT_EQ(found[0]->rows(), c.rows);
        ASSERT_EQ(found[0]->columns(), c.columns);
        for (int i = 0; i < c.cells.size(); ++i)
            EXPECT_EQ(cellText(found[0], i / c.columns, i % c.columns), c.cells[i]) << i;
        EXPECT_EQ(doc.lastBlock().text(), c.after);
        QTextDocument again;
        ASSERT_TRUE(rtf::read(rtf::write(doc), again));
        EXPECT_EQ(again.toPlainText(), doc.toPlainText());
        ASSERT_EQ(tables(again).size(), 1);
        EXPECT_EQ(tables(again)[0]->columns(), c.columns);
    }
}

TEST(RtfTables, ATableMadeInTheEditorGetsWidthsAndBorders)
{
    QTextDocument doc;
    QTextCursor cursor(&doc);
    cursor.insertText(QStringLiteral("top"));
    QTextTableFormat format;
    format.setColumnWidthConstraints({QTextLength(QTextLength::FixedLength, 100),
                                      QTextLength(QTextLength::FixedLength, 50)});
    QTextTable *table = cursor.insertTable(1, 2, format);
    table->cellAt(0, 1).firstCursorPosition().insertText(QStringLiteral("v"));
    const QByteArray saved = rtf::write(doc);
    EXPECT_TRUE(saved.contains("\\cellx1500")) << saved.toStdString();
    EXPECT_TRUE(saved.contains("\\cellx2250"));
    QTextDocument again;
    ASSERT_TRUE(rtf::read(saved, again));
    ASSERT_EQ(tables(again).size(), 1);
    EXPECT_EQ(cellText(tables(again)[0], 0, 1), QStringLiteral("v"));
}

// ---- LibreOffice ---------------------------------------------------------------------------

QString office()
{
    for (const char *name : {"soffice", "libreoffice"}) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!path.isEmpty())
            return path;
    }
    return {};
}

// What LibreOffice makes of an RTF file, as the HTML it exports: the pictures with their sizes
// and the tables with their rows and cells.
struct Shape {
    QStringList pictures;     // "width x height" each
    QList<QList<int>> tables; // per table, the cells of each row
    bool operator==(const Shape &) const = default;
};

std::ostream &operator<<(std::ostream &out, const Shape &shape)
{
    out << "pictures: " << shape.pictures.join(u' ').toStdString() << "; tables:";
    for (const QList<int> &rows : shape.tables) {
        out << " [";
        for (const int cells : rows)
            out << ' ' << cells;
        out << " ]";
    }
    return out;
}

Shape shapeOf(const QString &html)
{
    Shape shape;
    static const QRegularExpression img(QStringLiteral(R"(<img\b[^>]*>)"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression width(QStringLiteral(R"(\bwidth="?(\d+))"),
                                          QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression height(QStringLiteral(R"(\bheight="?(\d+))"),
                                           QRegularExpression::CaseInsensitiveOption);
    for (auto it = img.globalMatch(html); it.hasNext();) {
        const QString tag = it.next().captured();
        shape.pictures.append(width.match(tag).captured(1) + u'x' + height.match(tag).captured(1));
    }
    static const QRegularExpression tags(QStringLiteral(R"(<(/?)(table|tr|td)\b)"),
                                         QRegularExpression::CaseInsensitiveOption);
    int depth = 0;
    for (auto it = tags.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const bool close = !m.captured(1).isEmpty();
        const QString tag = m.captured(2).toLower();
        if (tag == QLatin1String("table")) {
            depth += close ? -1 : 1;
            if (!close && depth == 1)
                shape.tables.append(QList<int>());
        } else if (depth == 1 && !close && tag == QLatin1String("tr")) {
            shape.tables.last().append(0);
        } else if (depth == 1 && !close && tag == QLatin1String("td") && !shape.tables.last().isEmpty()) {
            ++shape.tables.last().last();
        }
    }
    return shape;
}

TEST(RtfLibreOffice, SavedPicturesAndTablesShowAsTheOriginalsDo)
{
    if (office().isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed: scripts/install-deps.sh installs it";
    std::cout << "[ LibreOffice ] " << office().toStdString() << std::endl;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const char *files[] = {"picture_png.rtf", "picture_jpeg.rtf", "picture_emf.rtf", "table_2x2.rtf"};
    QStringList arguments{"--headless",   "-env:UserInstallation=file://" + dir.filePath("profile"),
                          "--convert-to", "html",
                          "--outdir",     dir.filePath("out")};
    for (const char *file : files) {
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
        ASSERT_FALSE(original.isEmpty()) << process.readAllStandardError().toStdString();
        const Shape shape = shapeOf(original);
        EXPECT_EQ(shapeOf(saved), shape);
        const bool table = name.startsWith(QLatin1String("table"));
        EXPECT_EQ(shape.pictures.size(), table ? 0 : 1) << shape;
        const QList<QList<int>> expected = table ? QList<QList<int>>{{2, 2}} : QList<QList<int>>{};
        EXPECT_EQ(shape.tables, expected) << shape;
    }
}

} // namespace
