/*
 * Checks the settings file that accompanies a document: its name, its exact bytes, and what
 * reading it does to the record and the window. The file has 26 fixed lines ended by CR LF,
 * followed by one line per picture, and its meaning depends on line position alone. Writing goes
 * from the record through composeSettingsFile(); reading goes through parseSettingsFile() to
 * applySettingsFile(), which fills the record and calls the window in a fixed order. Most tests
 * start from the worked example default.qls, replace single lines and compare the result, often
 * after a full round trip.
 */
#include "settings/settingsfile.h"

#include "platform/encoding/codec.h"
#include "support/testdata.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const WindowBounds kStartBounds{435, 300, 67, 113};

// The record of a document that was never changed: the reset values and a white background.
DocumentSettings defaultSettings()
{
    DocumentSettings s;
    s.resetSaverValues();
    // Decimal text for 0xFFFFFF. The record holds this number as text, as it does the other number
    // fields.
    s.CurBackColor = QStringLiteral("16777215");
    return s;
}

// Stands in for the main window: its toggles invert the flag of the record, as the window's
// own toggles do, and every call is logged with the record values that tell the order apart.
class RecordingWindow final : public WindowActions {
public:
    // Keeps a reference, so the record must outlive the window and has to be the same one that is
    // passed to the reader.
    explicit RecordingWindow(DocumentSettings &s) : m_s(s) {}

    void toggleToolBar() override
    {
        // The toggle inverts whatever it finds. The reader must therefore leave the opposite of
        // the wanted value in the record before it calls this.
        m_s.ToolBar3 = !m_s.ToolBar3;
        toolBarShown = m_s.ToolBar3;
        log(QStringLiteral("toolbar"));
    }
    void setWordWrap(bool on) override
    {
        wordWrap = on;
        log(QStringLiteral("wrap %1").arg(on));
    }
    void setBounds(const WindowBounds &b) override
    {
        bounds = b;
        log(QStringLiteral("bounds"));
    }
    void setBackColor(int color) override
    {
        backColor = color;
        log(QStringLiteral("color %1").arg(color));
    }
    void toggleMenuBar() override
    {
        m_s.FileMenuOn = !m_s.FileMenuOn;
        menuBarShown = m_s.FileMenuOn;
        log(QStringLiteral("menu"));
    }
    void toggleFrame() override
    {
        m_s.WindowWaku = !m_s.WindowWaku;
        frameShown = m_s.WindowWaku;
        log(QStringLiteral("frame"));
    }

    QStringList calls;
    // The window starts with everything shown, while bounds and colour start at -1, so a test can
    // tell that a call never came.
    bool toolBarShown = true;
    bool menuBarShown = true;
    bool frameShown = true;
    bool wordWrap = true;
    WindowBounds bounds{-1, -1, -1, -1};
    int backColor = -1;

private:
    void log(const QString &what)
    {
        // Taken after the toggle has changed its flag. The colour text and the motto go in with
        // the last arg() call, so a percent sign in the motto is not taken for a place marker.
        calls << QStringLiteral("%1 [TTiming=%2 TaskBar1=%3 rows=%4 back=%5 word=%6]")
                     .arg(what, m_s.TTiming)
                     .arg(m_s.TaskBar1)
                     .arg(m_s.SraidData.rowCount())
                     .arg(m_s.CurBackColor, m_s.SaverWord);
    }

    DocumentSettings &m_s;
};

// Compares field by field so that a failure names the field. A field that is added to the record
// must be added here too, or the round trip tests will not notice its loss.
void expectSameSettings(const DocumentSettings &a, const DocumentSettings &b)
{
    EXPECT_EQ(a.CurBackColor, b.CurBackColor);
    EXPECT_EQ(a.FileMenuOn, b.FileMenuOn);
    EXPECT_EQ(a.WindowWaku, b.WindowWaku);
    EXPECT_EQ(a.SaverTime, b.SaverTime);
    EXPECT_EQ(a.SaverTimeMode, b.SaverTimeMode);
    EXPECT_EQ(a.SaverTimeFont, b.SaverTimeFont);
    EXPECT_EQ(a.SaverDateMode, b.SaverDateMode);
    EXPECT_EQ(a.SaverDateFont, b.SaverDateFont);
    EXPECT_EQ(a.SaverWordMode, b.SaverWordMode);
    EXPECT_EQ(a.SaverWordFont, b.SaverWordFont);
    EXPECT_EQ(a.SaverWord, b.SaverWord);
    EXPECT_EQ(a.SaverOnOff, b.SaverOnOff);
    EXPECT_EQ(a.Motion, b.Motion);
    EXPECT_EQ(a.Sraid, b.Sraid);
    EXPECT_EQ(a.TTiming, b.TTiming);
    EXPECT_EQ(a.ToolBar3, b.ToolBar3);
    EXPECT_EQ(a.TaskBar1, b.TaskBar1);
    EXPECT_EQ(a.TextRiturn, b.TextRiturn);
    EXPECT_TRUE(a.SraidData == b.SraidData);
    EXPECT_TRUE(a.MotionDataPanel == b.MotionDataPanel);
}

QList<QByteArray> fixtureLines()
{
    QList<QByteArray> lines = readFileBytes(testDataPath(QStringLiteral("settings/default.qls"))).split('\n');
    // The file ends with a line end, so split() leaves an empty piece that is not a line.
    lines.removeLast(); // after the last line end
    for (QByteArray &l : lines)
        l.chop(1); // CR
    return lines;
}

// The worked example with some lines (numbered from 1) replaced.
QByteArray fixtureWith(const QList<std::pair<int, QByteArray>> &changes, const QByteArray &tail = {})
{
    QList<QByteArray> lines = fixtureLines();
    // Numbers start at 1 and must lie within the worked example. A replacement carries no line end
    // of its own; the loop below adds it.
    for (const auto &[line, text] : changes)
        lines[line - 1] = text;
    QByteArray out;
    for (const QByteArray &l : lines)
        out += l + "\r\n";
    // The tail goes in exactly as given, so a test can also leave off the last line end.
    return out + tail;
}

QList<QByteArray> linesOf(const QByteArray &file)
{
    QList<QByteArray> lines = file.split('\n');
    EXPECT_TRUE(lines.last().isEmpty()) << "the file ends with a line end";
    lines.removeLast();
    for (QByteArray &l : lines) {
        EXPECT_TRUE(l.endsWith('\r'));
        l.chop(1);
    }
    return lines;
}

} // namespace

// Only a dot in the last part of the path starts an extension; the dots in "文書.old" and "a.b"
// belong to folders. Both kinds of slash and a bare drive prefix end the folder part.
TEST(SettingsFileName, ReplacesTheExtensionOrAppendsIt)
{
    const struct {
        const char16_t *document;
        const char16_t *settings;
    } cases[] = {
        {u"C:\\文書\\手紙.rtf", u"C:\\文書\\手紙.qls"},
        {u"C:\\文書\\手紙.txt", u"C:\\文書\\手紙.qls"},
        {u"C:\\文書.old\\memo", u"C:\\文書.old\\memo.qls"},
        {u"/home/u/a.b/memo", u"/home/u/a.b/memo.qls"},
        {u"/home/u/letter.RTF", u"/home/u/letter.qls"},
        {u"d:memo", u"d:memo.qls"},
        {u"無題", u"無題.qls"},
        // A document that is itself a ".qls" file keeps it: its settings get a second ".qls".
        {u"/home/u/note.qls", u"/home/u/note.qls.qls"},
        {u"/home/u/NOTE.QLS", u"/home/u/NOTE.QLS.qls"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(settingsFileNameFor(QString::fromUtf16(c.document)), QString::fromUtf16(c.settings));
}

TEST(SettingsFile, DefaultDocumentWritesTheWorkedExample)
{
    const QByteArray expected = readFileBytes(testDataPath(QStringLiteral("settings/default.qls")));
    // The size is checked first, so a fixture whose line ends were converted stops the test here.
    ASSERT_EQ(expected.size(), 119);
    EXPECT_EQ(composeSettingsFile(defaultSettings(), kStartBounds), expected);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("手紙.qls"));
    // The same bytes must also arrive on disk, under a name that is not ASCII.
    ASSERT_TRUE(writeSettingsFile(path, defaultSettings(), kStartBounds));
    EXPECT_EQ(readFileBytes(path), expected);
}

TEST(SettingsFile, ReadingTheWorkedExampleBackChangesNothing)
{
    const DocumentSettings before = defaultSettings();
    DocumentSettings s = before;
    RecordingWindow window(s);
    ASSERT_TRUE(readSettingsFile(testDataPath(QStringLiteral("settings/default.qls")), s, window));
    expectSameSettings(s, before);
    // The window started at -1 values, so equality proves that bounds and colour were really
    // passed on.
    EXPECT_EQ(window.bounds, kStartBounds);
    EXPECT_EQ(window.backColor, 16777215);
    EXPECT_TRUE(window.toolBarShown);
    EXPECT_TRUE(window.menuBarShown);
    EXPECT_TRUE(window.frameShown);
    EXPECT_TRUE(window.wordWrap);
    // Written again from what the reader handed over, the file must come out the same.
    EXPECT_EQ(composeSettingsFile(s, window.bounds), composeSettingsFile(before, kStartBounds));
}

TEST(SettingsFile, AMottoNextToAByteThatDoesNotDecodeDoesNotDriftFromSaveToSave)
{
    const QByteArray example = readFileBytes(testDataPath(QStringLiteral("settings/default.qls")));
    const QByteArray motto("\x82\xcf\x82\xe9\x82\xe0\x82\xf1\x81@Quillora");
    // The motto of the example in Shift_JIS, 18 bytes long. If it were not found, replace() would
    // change nothing and the test would prove nothing.
    ASSERT_TRUE(example.contains(motto));
    for (const QByteArray &line : {QByteArray("abc\xEE\xEE\x77"), QByteArray("abc\xEE\xFB\x94")}) {
        SCOPED_TRACE(line.toHex(' ').toStdString());
        // The first save writes each character as Windows does; from then on nothing changes,
        // and the byte that did not decode stays a byte of its own.
        QByteArray written = QByteArray(example).replace(motto, line);
        QByteArray first;
        QString firstMotto;
        for (int generation = 1; generation <= 3; ++generation) {
            DocumentSettings s = defaultSettings();
            RecordingWindow window(s);
            applySettingsFile(parseSettingsFile(written), s, window);
            written = composeSettingsFile(s, window.bounds);
            // The first save sets the standard, since it may spell a character with other bytes
            // than the input. Its length must already match, so no byte is lost or widened.
            if (generation == 1) {
                first = written;
                firstMotto = s.SaverWord;
                EXPECT_EQ(codec::encodeForWrite(s.SaverWord).size(), line.size());
            }
            EXPECT_EQ(written.toHex(' ').toStdString(), first.toHex(' ').toStdString()) << "save " << generation;
            EXPECT_EQ(s.SaverWord, firstMotto);
        }
    }
}

TEST(SettingsFile, ReaderRunsTheWindowStepsInItsOrder)
{
    DocumentSettings s = defaultSettings();
    // Differs from both the example and the new value 65280, so the log shows at which call the
    // record took over the new colour.
    s.CurBackColor = QStringLiteral("255");
    RecordingWindow window(s);
    const QByteArray file =
        fixtureWith({{1, "500"}, {5, "65280"}, {17, "motto"}, {21, "1"}, {22, "7"}, {24, "0"}, {26, "2"}},
                    "/p/a.bmp\r\n/p/b.bmp\r\n");
    // The toolbar comes first, while TaskBar1 still has its old value and TTiming is already new.
    // Word wrap follows, then the bounds once the row count is 2. The colour reaches the window
    // before the record holds it, and menu and frame come last, when the motto is in place.
    applySettingsFile(parseSettingsFile(file), s, window);
    const QStringList expected{
        QStringLiteral("toolbar [TTiming=7 TaskBar1=1 rows=1 back=255 word=ぱるもん\u3000Quillora]"),
        QStringLiteral("wrap 1 [TTiming=7 TaskBar1=0 rows=1 back=255 word=ぱるもん\u3000Quillora]"),
        QStringLiteral("bounds [TTiming=7 TaskBar1=0 rows=2 back=255 word=ぱるもん\u3000Quillora]"),
        QStringLiteral("color 65280 [TTiming=7 TaskBar1=0 rows=2 back=255 word=ぱるもん\u3000Quillora]"),
        QStringLiteral("menu [TTiming=7 TaskBar1=0 rows=2 back=65280 word=motto]"),
        QStringLiteral("frame [TTiming=7 TaskBar1=0 rows=2 back=65280 word=motto]"),
    };
    EXPECT_EQ(window.calls, expected);
    EXPECT_EQ(window.bounds.width, 500);
    EXPECT_EQ(s.SraidData.entry(1), QStringLiteral("/p/a.bmp"));
    EXPECT_EQ(s.SraidData.entry(2), QStringLiteral("/p/b.bmp"));
}

TEST(SettingsFile, FlagLinesHoldingTwo)
{
    struct Case {
        int line;
        bool expected;
        bool (*flag)(const DocumentSettings &);
    };
    const Case cases[] = {
        {6, false, [](const DocumentSettings &s) { return s.FileMenuOn; }},
        {7, false, [](const DocumentSettings &s) { return s.WindowWaku; }},
        {19, false, [](const DocumentSettings &s) { return s.SaverOnOff; }},
        {20, false, [](const DocumentSettings &s) { return s.Motion; }},
        {21, false, [](const DocumentSettings &s) { return s.Sraid; }},
        {25, false, [](const DocumentSettings &s) { return s.TextRiturn; }},
        {9, true, [](const DocumentSettings &s) { return s.SaverTimeMode; }},
        {12, true, [](const DocumentSettings &s) { return s.SaverDateMode; }},
        {15, true, [](const DocumentSettings &s) { return s.SaverWordMode; }},
        {23, true, [](const DocumentSettings &s) { return s.ToolBar3; }},
        {24, true, [](const DocumentSettings &s) { return s.TaskBar1; }},
    };
    for (const Case &c : cases) {
        DocumentSettings s = defaultSettings();
        // Start from the opposite so that the line alone decides.
        s.FileMenuOn = s.WindowWaku = s.TextRiturn = true;
        RecordingWindow window(s);
        applySettingsFile(parseSettingsFile(fixtureWith({{c.line, "2"}})), s, window);
        EXPECT_EQ(c.flag(s), c.expected) << "line " << c.line;
    }
    // The window follows the flags it is given through the toggles and the word wrap.
    DocumentSettings s = defaultSettings();
    RecordingWindow window(s);
    applySettingsFile(parseSettingsFile(fixtureWith({{6, "2"}, {7, "2"}, {23, "2"}, {25, "2"}})), s, window);
    EXPECT_FALSE(window.menuBarShown);
    EXPECT_FALSE(window.frameShown);
    EXPECT_TRUE(window.toolBarShown);
    EXPECT_FALSE(window.wordWrap);
}

TEST(SettingsFile, NumberTextsAreWrittenAsHeldAndReadAsNumbers)
{
    DocumentSettings s = defaultSettings();
    s.TTiming = QStringLiteral("abc");
    const QByteArray file = composeSettingsFile(s, kStartBounds);
    // The writer does not check the text. The reader turns it into a number, so "abc" would come
    // back as "0".
    EXPECT_EQ(linesOf(file).at(21), QByteArray("abc"));

    const struct {
        QByteArray line;
        // The leading number counts and is written back in plain form, so "007" gives "7" and
        // "12x" gives "12".
        const char *expected;
    } cases[] = {{"abc", "0"}, {"", "0"}, {" 7", "7"}, {"12x", "12"}, {"-3", "-3"}, {"007", "7"}};
    for (const auto &c : cases)
        EXPECT_EQ(parseSettingsFile(fixtureWith({{22, c.line}})).TTiming, QString::fromLatin1(c.expected))
            << c.line.constData();
}

TEST(SettingsFile, BlackBackgroundIsWrittenButNotApplied)
{
    DocumentSettings written = defaultSettings();
    written.CurBackColor = QStringLiteral("0");
    const QByteArray file = composeSettingsFile(written, kStartBounds);
    EXPECT_EQ(linesOf(file).at(4), QByteArray("0"));

    DocumentSettings s = defaultSettings();
    RecordingWindow window(s);
    applySettingsFile(parseSettingsFile(file), s, window);
    EXPECT_EQ(window.backColor, -1);
    EXPECT_EQ(s.CurBackColor, QStringLiteral("16777215"));

    // Anything else is applied with its number, and the record keeps the line's text.
    applySettingsFile(parseSettingsFile(fixtureWith({{5, "255abc"}})), s, window);
    // Window and record get different things here, the number 255 and the unchanged text.
    EXPECT_EQ(window.backColor, 255);
    EXPECT_EQ(s.CurBackColor, QStringLiteral("255abc"));
}

TEST(SettingsFile, EmptyFileHidesEverythingAndEmptiesTheTexts)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("empty.qls"));
    // An empty file can be read, so it is applied in full, unlike a file that cannot be opened,
    // which changes nothing.
    writeFileBytes(path, {});
    DocumentSettings s = defaultSettings();
    s.SaverOnOff = true;
    // Four rows to begin with, so the single row expected below must come from the reader.
    s.SraidData.setRowCount(4);
    RecordingWindow window(s);
    ASSERT_TRUE(readSettingsFile(path, s, window));

    EXPECT_EQ(window.bounds, (WindowBounds{0, 0, 0, 0}));
    EXPECT_FALSE(window.menuBarShown);
    EXPECT_FALSE(window.toolBarShown);
    EXPECT_FALSE(window.frameShown);
    EXPECT_FALSE(window.wordWrap);
    // A colour line that is not there counts as 0 and is not applied, so the white of the record
    // remains.
    EXPECT_EQ(window.backColor, -1);
    EXPECT_FALSE(s.FileMenuOn);
    EXPECT_FALSE(s.ToolBar3);
    EXPECT_FALSE(s.WindowWaku);
    EXPECT_FALSE(s.TaskBar1);
    EXPECT_FALSE(s.TextRiturn);
    EXPECT_FALSE(s.SaverOnOff || s.Motion || s.Sraid);
    EXPECT_FALSE(s.SaverTimeMode || s.SaverDateMode || s.SaverWordMode);
    // Numbers that are not there become "0", while texts become kEmptyMark.
    EXPECT_EQ(s.TTiming, QStringLiteral("0"));
    for (const QString &text : {s.SaverTime, s.SaverTimeFont, s.SaverDateFont, s.SaverWordFont, s.SaverWord})
        EXPECT_EQ(text, kEmptyMark);
    EXPECT_EQ(s.CurBackColor, QStringLiteral("16777215"));
    EXPECT_EQ(s.SraidData.rowCount(), 1);
}

TEST(SettingsFile, PictureCountLine)
{
    const struct {
        QByteArray line;
        int rows;
    } cases[] = {{"0", 1}, {"-5", 1}, {"", 1}, {"2", 2}, {"10000", 10000}, {"10001", 10000}, {"99999999", 10000}};
    for (const auto &c : cases) {
        DocumentSettings s = defaultSettings();
        RecordingWindow window(s);
        // Slide mode, one picture line present: the rest of the rows read as EmptyMarks.
        const SettingsFileContent content = parseSettingsFile(fixtureWith({{21, "1"}, {26, c.line}}, "/p/one.bmp\r\n"));
        applySettingsFile(content, s, window);
        EXPECT_EQ(s.SraidData.rowCount(), c.rows) << c.line.constData();
        // The parser returns one row per counted picture, filled with empty marks where the file
        // has ended, and none for a negative count.
        EXPECT_EQ(content.pictureRows.size(), qMax(0, content.pictureCount));
        if (c.rows > 1) {
            EXPECT_EQ(s.SraidData.entry(1), QStringLiteral("/p/one.bmp"));
            EXPECT_EQ(s.SraidData.entry(2), kEmptyMark);
            EXPECT_EQ(s.SraidData.entry(c.rows), kEmptyMark);
        } else {
            // No picture line is read for a count below 1; the entry keeps its reset value.
            EXPECT_EQ(s.SraidData.entry(1), kEmptyMark);
        }
    }
}

TEST(SettingsFile, SlideListIsLostInTextMode)
{
    DocumentSettings s = defaultSettings();
    s.SaverOnOff = true;
    s.SraidData.setRowCount(5);
    for (int i = 1; i <= 5; ++i)
        s.SraidData.setEntry(i, QStringLiteral("/p/%1.bmp").arg(i));
    const QByteArray file = composeSettingsFile(s, kStartBounds);
    const QList<QByteArray> lines = linesOf(file);
    ASSERT_EQ(lines.size(), 26);
    EXPECT_EQ(lines.at(25), QByteArray("0"));

    RecordingWindow window(s);
    applySettingsFile(parseSettingsFile(file), s, window);
    EXPECT_TRUE(s.SaverOnOff);
    EXPECT_EQ(s.SraidData.rowCount(), 1);
}

TEST(SettingsFile, SlideModeStoresItsRows)
{
    DocumentSettings s = defaultSettings();
    s.Sraid = true;
    s.SraidData.setRowCount(3);
    s.SraidData.setEntry(1, QStringLiteral("C:\\絵\\一.bmp"));
    s.SraidData.setEntry(2, QStringLiteral("/home/u/two.wmf"));
    s.SraidData.setEntry(3, QString()); // never set
    const QList<QByteArray> lines = linesOf(composeSettingsFile(s, kStartBounds));
    // The 26 fixed lines and three picture rows; index 25 holds the count and index 26 the first
    // row.
    ASSERT_EQ(lines.size(), 29);
    EXPECT_EQ(lines.at(20), QByteArray("1"));
    EXPECT_EQ(lines.at(25), QByteArray("3"));
    EXPECT_EQ(lines.at(26), codec::toCp932(QStringLiteral("C:\\絵\\一.bmp")));
    EXPECT_EQ(lines.at(27), QByteArray("/home/u/two.wmf"));
    // A row that was never set still needs its line, or the rows after it would move up. It comes
    // back as kEmptyMark.
    EXPECT_EQ(lines.at(28), QByteArray());

    DocumentSettings r = defaultSettings();
    RecordingWindow window(r);
    applySettingsFile(parseSettingsFile(composeSettingsFile(s, kStartBounds)), r, window);
    EXPECT_EQ(r.SraidData.rowCount(), 3);
    EXPECT_EQ(r.SraidData.entry(1), QStringLiteral("C:\\絵\\一.bmp"));
    EXPECT_EQ(r.SraidData.entry(3), kEmptyMark);
    // In slide mode the rows go to the slide list only.
    EXPECT_TRUE(r.MotionDataPanel == defaultSettings().MotionDataPanel);
}

TEST(SettingsFile, AnimationFileSetsTheSlideRowCountToo)
{
    DocumentSettings s = defaultSettings();
    s.Motion = true;
    const QList<QByteArray> lines = linesOf(composeSettingsFile(s, kStartBounds));
    // The animation list has three rows from the start, so three empty lines are written even when
    // nothing was chosen.
    ASSERT_EQ(lines.size(), 29);
    EXPECT_EQ(lines.at(19), QByteArray("1"));
    EXPECT_EQ(lines.at(25), QByteArray("3"));
    EXPECT_EQ(lines.mid(26), (QList<QByteArray>{"", "", ""}));

    s.MotionDataPanel.setEntry(1, QStringLiteral("/p/back.bmp"));
    s.MotionDataPanel.setEntry(2, QStringLiteral("/p/mover.ico"));
    DocumentSettings r = defaultSettings();
    // Entry 2 lies beyond the single row of the list at this point. Reading raises the row count
    // to 3, and the entry is then found unchanged.
    r.SraidData.setEntry(2, QStringLiteral("/p/keep.bmp"));
    RecordingWindow window(r);
    applySettingsFile(parseSettingsFile(composeSettingsFile(s, kStartBounds)), r, window);
    EXPECT_EQ(r.SraidData.rowCount(), 3);
    EXPECT_EQ(r.SraidData.entry(2), QStringLiteral("/p/keep.bmp"));
    // The animation rows themselves go to MotionDataPanel; the slide list only takes over their
    // number.
    EXPECT_EQ(r.MotionDataPanel.rowCount(), 3);
    EXPECT_EQ(r.MotionDataPanel.entry(1), QStringLiteral("/p/back.bmp"));
    EXPECT_EQ(r.MotionDataPanel.entry(2), QStringLiteral("/p/mover.ico"));
    EXPECT_EQ(r.MotionDataPanel.entry(3), kEmptyMark);
}

TEST(SettingsFile, BothGraphicModesUseTheAnimationList)
{
    DocumentSettings s = defaultSettings();
    s.Sraid = true;
    s.Motion = true;
    s.SraidData.setRowCount(5);
    for (int i = 1; i <= 5; ++i)
        s.SraidData.setEntry(i, QStringLiteral("/slide/%1.bmp").arg(i));
    s.MotionDataPanel.setEntry(1, QStringLiteral("/anim/back.bmp"));
    s.MotionDataPanel.setEntry(2, QStringLiteral("/anim/mover.bmp"));
    const QByteArray file = composeSettingsFile(s, kStartBounds);
    const QList<QByteArray> lines = linesOf(file);
    ASSERT_EQ(lines.size(), 29);
    // Animation wins when both modes are on: three rows are written from its list, and the five
    // slides are not stored.
    EXPECT_EQ(lines.at(25), QByteArray("3"));
    EXPECT_EQ(lines.at(26), QByteArray("/anim/back.bmp"));

    DocumentSettings r = defaultSettings();
    RecordingWindow window(r);
    applySettingsFile(parseSettingsFile(file), r, window);
    EXPECT_EQ(r.SraidData.rowCount(), 3);
    // On reading, both flags are set and the same rows go into both lists, so the slide list ends
    // up with the animation pictures.
    for (const PictureList *list : {&r.SraidData, &r.MotionDataPanel}) {
        EXPECT_EQ(list->entry(1), QStringLiteral("/anim/back.bmp"));
        EXPECT_EQ(list->entry(2), QStringLiteral("/anim/mover.bmp"));
        EXPECT_EQ(list->entry(3), kEmptyMark);
    }
}

TEST(SettingsFile, OverLongValuesAreCutAtTheirLineLimit)
{
    const QString fullWidth60 = QString(60, QChar(u'あ'));
    const struct {
        QString value;
        bool motto;
        QString written;
    } cases[] = {
        {fullWidth60, true, QString(49, QChar(u'あ'))}, // 98 bytes
        {QStringLiteral("a") + fullWidth60, true,
         QStringLiteral("a") + QString(48, QChar(u'あ'))}, // 97: no half character
        {QString(120, QChar(u'x')), true, QString(98, QChar(u'x'))},
        {QStringLiteral("123456789"), false, QStringLiteral("12345678")},
        {QStringLiteral("あいうえお"), false, QStringLiteral("あいうえ")},
        {QStringLiteral("1234567あ"), false, QStringLiteral("1234567")},
    };
    for (const auto &c : cases) {
        DocumentSettings s = defaultSettings();
        (c.motto ? s.SaverWord : s.SaverTime) = c.value;
        const QByteArray file = composeSettingsFile(s, kStartBounds);
        // The cut has to happen on writing. An overlong line would be split by the reader and push
        // all later lines down.
        ASSERT_EQ(linesOf(file).size(), 26);
        DocumentSettings r = defaultSettings();
        RecordingWindow window(r);
        applySettingsFile(parseSettingsFile(file), r, window);
        EXPECT_EQ(c.motto ? r.SaverWord : r.SaverTime, c.written);
        // Every later line is still in its place.
        EXPECT_EQ(r.TTiming, QStringLiteral("10"));
        EXPECT_TRUE(r.TextRiturn);
    }

    DocumentSettings s = defaultSettings();
    s.Sraid = true;
    s.SraidData.setEntry(1, QStringLiteral("/") + QString(300, QChar(u'p')));
    const QList<QByteArray> lines = linesOf(composeSettingsFile(s, kStartBounds));
    ASSERT_EQ(lines.size(), 27);
    // A path of 301 characters is cut to 253 bytes.
    EXPECT_EQ(lines.at(26).size(), 253);
}

TEST(SettingsFile, LineBreaksInsideValuesBecomeBlanks)
{
    DocumentSettings s = defaultSettings();
    // CR and LF each become a blank, so "two\r\nthree" gets two of them, while the line end that
    // closes the text is dropped. A text of just "\n" gives an empty line.
    s.SaverWord = QStringLiteral("one\ntwo\r\nthree\n");
    s.SaverTime = QStringLiteral("\n");
    s.Sraid = true;
    s.SraidData.setRowCount(2);
    s.SraidData.setEntry(1, QStringLiteral("/a\nb.bmp"));
    s.SraidData.setEntry(2, QStringLiteral(" "));
    const QByteArray file = composeSettingsFile(s, kStartBounds);
    const QList<QByteArray> lines = linesOf(file);
    ASSERT_EQ(lines.size(), 28);
    EXPECT_EQ(lines.at(7), QByteArray());
    EXPECT_EQ(lines.at(16), QByteArray("one two  three"));
    EXPECT_EQ(lines.at(26), QByteArray("/a b.bmp"));
    // Only line breaks are treated this way; an entry of one blank is written as it is.
    EXPECT_EQ(lines.at(27), QByteArray(" "));
}

TEST(SettingsFile, EmptyMottoStaysAnEmptyLine)
{
    DocumentSettings s = defaultSettings();
    s.SaverWord = QString();
    const QByteArray first = composeSettingsFile(s, kStartBounds);
    EXPECT_EQ(linesOf(first).at(16), QByteArray());
    DocumentSettings r = defaultSettings();
    RecordingWindow window(r);
    applySettingsFile(parseSettingsFile(first), r, window);
    // An empty text is read back as kEmptyMark, not as an empty string. Both are written as an
    // empty line, so the second file equals the first.
    EXPECT_EQ(r.SaverWord, kEmptyMark);
    EXPECT_EQ(composeSettingsFile(r, kStartBounds), first);
}

TEST(SettingsFile, TextsBeyondShiftJisAreWrittenAsUtf8)
{
    DocumentSettings s = defaultSettings();
    // One character that Shift_JIS cannot hold is enough to change the whole file: it then begins
    // with a byte order mark and every line is UTF-8.
    s.SaverWord = QStringLiteral("안녕 Привет 😀");
    s.Sraid = true;
    s.SraidData.setEntry(1, QStringLiteral("/home/u/사진.bmp"));
    const QByteArray file = composeSettingsFile(s, kStartBounds);
    ASSERT_TRUE(codec::hasUtf8Bom(file));
    EXPECT_TRUE(file.contains(QStringLiteral("안녕 Привет 😀\r\n103\r\n").toUtf8()));

    DocumentSettings r = defaultSettings();
    RecordingWindow window(r);
    applySettingsFile(parseSettingsFile(file), r, window);
    EXPECT_EQ(r.SaverWord, s.SaverWord);
    EXPECT_EQ(r.SraidData.entry(1), QStringLiteral("/home/u/사진.bmp"));
    EXPECT_EQ(composeSettingsFile(r, kStartBounds), file);
}

TEST(SettingsFile, Utf8FileLimitsCountShiftJisBytes)
{
    // 50 hangul syllables are 100 bytes by the CP932 count (150 in UTF-8): the motto line is
    // cut after 49 of them (98 bytes), and the last one becomes line 18.
    QList<QByteArray> lines = fixtureLines();
    lines[16] = QString(50, QChar(u'한')).toUtf8();
    QByteArray file("\xEF\xBB\xBF");
    for (const QByteArray &l : lines)
        file += l + "\r\n";
    const SettingsFileContent c = parseSettingsFile(file);
    EXPECT_EQ(c.SaverWord, QString(49, QChar(u'한')));
    EXPECT_FALSE(c.SaverOnOff);                // line 19 is now the marker "103"
    EXPECT_EQ(c.TTiming, QStringLiteral("0")); // line 22 is the old line 21
    EXPECT_TRUE(c.ToolBar3);
}

TEST(SettingsFile, ByteOrderMarkBeforeAShiftJisBodyIsReadAsShiftJis)
{
    // An editor that added a mark to a file it never decoded: the motto is Shift_JIS, not
    // U+FFFD, and writing the settings back keeps it (and a byte that is not CP932) as it was.
    QList<QByteArray> lines = fixtureLines();
    // The second byte of the first character is 0x5C, a backslash in ASCII, so the text must be
    // decoded in byte pairs. The byte 0x80 belongs to no character and is carried as U+F780.
    lines[16] = QByteArray("\x95\x5c\x8e\xa6 \x80");
    QByteArray body;
    for (const QByteArray &l : lines)
        body += l + "\r\n";
    const SettingsFileContent c = parseSettingsFile("\xEF\xBB\xBF" + body);
    EXPECT_EQ(c.SaverWord, QStringLiteral("表示 \uF780"));
    EXPECT_TRUE(c.ToolBar3);

    DocumentSettings r = defaultSettings();
    RecordingWindow window(r);
    applySettingsFile(c, r, window);
    // Compared as bytes with both neighbouring line ends, so neither the motto nor the stray byte
    // may change on the way through the record.
    EXPECT_TRUE(composeSettingsFile(r, kStartBounds).contains("\r\n\x95\x5c\x8e\xa6 \x80\r\n103\r\n"));
}

TEST(SettingsFile, LongLineIsSplitAndShiftsLaterLines)
{
    // Line 8 "1234567890" is taken as "123456789" (text without its last byte) and "0".
    const SettingsFileContent c = parseSettingsFile(fixtureWith({{8, "1234567890"}, {9, "1"}}));
    EXPECT_EQ(c.SaverTime, QStringLiteral("12345678"));
    EXPECT_FALSE(c.SaverTimeMode);                   // "0", the rest of line 8
    EXPECT_EQ(c.SaverTimeFont, QStringLiteral("1")); // the old line 9
    EXPECT_TRUE(c.SaverDateMode);                    // the old marker "101"
    EXPECT_EQ(c.SaverWord, QStringLiteral("10"));    // the old line 16
    // The old motto (18 bytes) now falls on 9-byte lines and is split twice more, so line 26
    // holds the old line 23 and the one picture row the old line 24.
    EXPECT_FALSE(c.SaverOnOff);                // the motto's second piece
    EXPECT_EQ(c.TTiming, QStringLiteral("0")); // the old line 19
    EXPECT_EQ(c.pictureCount, 1);
    EXPECT_EQ(c.pictureRows, QStringList{QStringLiteral("1")});

    // A line exactly at the limit is not split.
    EXPECT_EQ(parseSettingsFile(fixtureWith({{8, "12345678"}})).SaverTime, QStringLiteral("12345678"));
}

TEST(SettingsFile, LoneLineFeedsAndAMissingLastLineEnd)
{
    QByteArray file = fixtureWith({{21, "1"}, {26, "2"}}, "/p/a.bmp\r\n/p/b.bmp");
    // The reader accepts LF alone as a line end, and the last picture row counts although the file
    // stops right after it.
    file.replace("\r\n", "\n");
    const SettingsFileContent c = parseSettingsFile(file);
    EXPECT_EQ(c.bounds, kStartBounds);
    EXPECT_EQ(c.SaverWord, DocumentSettings::defaultMotto());
    EXPECT_EQ(c.pictureRows, (QStringList{QStringLiteral("/p/a.bmp"), QStringLiteral("/p/b.bmp")}));
}

TEST(SettingsFile, MissingOrUnwritableFileIsSilent)
{
    QTemporaryDir dir;
    DocumentSettings s = defaultSettings();
    RecordingWindow window(s);
    EXPECT_FALSE(readSettingsFile(dir.filePath(QStringLiteral("none.qls")), s, window));
    // A folder exists but cannot be read as a file, so it must fail just like a name that does not
    // exist.
    EXPECT_FALSE(readSettingsFile(dir.path(), s, window));
    // The read has to fail before anything is applied: no window call and an unchanged record, not
    // the hidden window that an empty file produces.
    EXPECT_TRUE(window.calls.isEmpty());
    expectSameSettings(s, defaultSettings());

    // The folder is not created on the way; writing simply reports false.
    EXPECT_FALSE(writeSettingsFile(dir.filePath(QStringLiteral("no/such/folder/x.qls")), s, kStartBounds));
}

TEST(SettingsFile, WritingNeverTouchesADocumentNamedQls)
{
    QTemporaryDir dir;
    const QString document = dir.filePath(QStringLiteral("memo.qls"));
    writeFileBytes(document, "document text");
    // The name gets a second ".qls", so document and settings can lie side by side in one folder.
    const QString settings = settingsFileNameFor(document);
    ASSERT_TRUE(writeSettingsFile(settings, defaultSettings(), kStartBounds));
    EXPECT_EQ(readFileBytes(document), QByteArray("document text"));
    EXPECT_EQ(readFileBytes(dir.filePath(QStringLiteral("memo.qls.qls"))),
              composeSettingsFile(defaultSettings(), kStartBounds));
}

TEST(SettingsFile, RewriteReplacesTheOldFileWhole)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.qls"));
    DocumentSettings s = defaultSettings();
    s.Sraid = true;
    // Forty rows make the first file longer than the second, so any remainder of the old content
    // would show in the size.
    s.SraidData.setRowCount(40);
    ASSERT_TRUE(writeSettingsFile(path, s, kStartBounds));
    ASSERT_TRUE(writeSettingsFile(path, defaultSettings(), kStartBounds));
    EXPECT_EQ(readFileBytes(path).size(), 119);
    // The folder must hold nothing but the file itself, so no temporary file may be left after the
    // two writes.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("a.qls")});
}
