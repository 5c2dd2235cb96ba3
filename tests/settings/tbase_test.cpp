/*
 * Drives the startup settings dialog through real key, mouse and input method events and checks
 * what it shows, asks and stores. The dialog takes its starting values from a fake window's
 * startup settings, sends its questions and messages to that window's scripted dialogs, and hands
 * confirmed values to a write callback. Tests queue the colour answers before clicking, then look
 * at the controls, the recorded requests and the recorded writes. Sizes and colours travel as
 * texts, so several tests follow one text from the field to the store and into a second dialog.
 */
#include "support/fakedocumentwindow.h"
#include "support/widgetfit.h"

#include "platform/base/errors.h"
#include "platform/base/wincolor.h"
#include "platform/desktop/fonts.h"
#include "platform/widgets/updown.h"
#include "settings/tbase.h"
#include "support/inputmethod.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

using Write = std::pair<QString, QString>;

// Holds the fake window, the recorded writes and the stored values that the dialogs of one test
// share. The dialog is given m_window and a callback that captures this fixture, so it must not
// outlive the test body.
class StartupDialog : public ::testing::Test {
protected:
    // A dialog whose store records every write in order, as the registry would hold them.
    std::unique_ptr<TBase> open()
    {
        auto dialog = std::make_unique<TBase>(m_window, [this](const QString &name, const QString &value) {
            // Throws before anything is recorded, so a failed write shows up in neither m_writes
            // nor m_store.
            if (name == m_failOn)
                throw AppError(QStringLiteral("書き込めません: %1").arg(name));
            // m_writes keeps order and repeats, while m_store keeps the latest value for a name.
            // Tests of the write order need the first, and startNextInstance needs the second.
            m_writes.push_back({name, value});
            m_store[name] = value;
        });
        dialog->show();
        return dialog;
    }

    // What the next instance starts from: the stored values.
    void startNextInstance()
    {
        // Indexing the map creates an empty text for a name that was not written, so a dialog
        // should have been confirmed before this is called.
        m_window.startup.IniBackColor = m_store[QStringLiteral("BackColor")];
        m_window.startup.IniFontSize = m_store[QStringLiteral("FontSize")];
        m_window.startup.IniFontColor = m_store[QStringLiteral("FontColor")];
        m_window.startup.IniFontName = m_store[QStringLiteral("Font")];
    }

    template <typename T> static T *child(const TBase &dialog, const char *name)
    {
        // Uses EXPECT because the ASSERT macros work only in functions returning void. A missing
        // child is therefore recorded as a failure and returned as null, which is why the loops
        // over control tables assert the pointer before using it.
        T *found = dialog.findChild<T *>(QString::fromLatin1(name));
        EXPECT_TRUE(found) << name;
        return found;
    }

    static void retype(QLineEdit *edit, const QString &text)
    {
        edit->setFocus();
        edit->selectAll();
        // The old text is deleted first and the new one arrives key by key, so the field passes
        // through each partial text. Typing 2000 over 10 gives an empty field, then 2, 20, 200 and
        // 2000, and the size handler must cope with all of them.
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }

    int sizeMessages() const
    {
        int n = 0;
        // Requests pile up in m_window across dialogs, so the count covers everything since the
        // last clearRequests. Matching the whole text keeps other messages out of it.
        for (const auto &r : m_window.dialogs.requestsOf(ScriptedDialogService::Request::Kind::Message))
            n += r.text == QStringLiteral("1から1638の間のサイズにしてください.") ? 1 : 0;
        return n;
    }

    FakeDocumentWindow m_window;
    std::vector<Write> m_writes;
    std::map<QString, QString> m_store;
    QString m_failOn;
};

TEST_F(StartupDialog, FormHasItsControlsCaptionsHintsAndPlaces)
{
    auto dialog = open();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("起動時基本設定"));
    EXPECT_EQ(dialog->size(), QSize(305, 211));
    EXPECT_EQ(dialog->font().family(), QStringLiteral("ＭＳ Ｐゴシック"));
    EXPECT_EQ(dialog->font().pixelSize(), 12);
    // Places are relative to the control's own parent, as QWidget::geometry reports them. A null
    // text means the text is not compared, whereas an empty hint does demand an empty tooltip.
    // FontSize starts at 230 and is 33 wide, so UpDown1 at 263 sits flush against it.
    struct Control {
        const char *name;
        QRect place;
        const char16_t *text;
        const char16_t *hint;
    };
    const Control controls[] = {
        {"Panel1", {22, 3, 256, 38}, nullptr, u"起動時基本設定"},
        {"GroupBox1", {7, 46, 290, 124}, u"基本設定", u""},
        {"FontName", {91, 21, 129, 20}, nullptr, u"フォント変更"},
        {"FontSize", {230, 21, 33, 20}, u"10", u"ﾌｫﾝﾄｻｲｽﾞ変更"},
        {"UpDown1", {263, 21, 16, 20}, nullptr, u""},
        {"MojiColor", {70, 51, 81, 22}, u"現在の文字色", u"文字色変更"},
        {"BackColor", {232, 53, 47, 19}, u"■色■", u"背景色変更"},
        {"SampleBack", {40, 78, 221, 41}, nullptr, u"サンプルイメージ"},
        {"OkButton", {72, 179, 65, 25}, u"確 認", u""},
        {"Button1", {167, 179, 65, 25}, u"取り消し", u""},
    };
    for (const Control &c : controls) {
        QWidget *w = child<QWidget>(*dialog, c.name);
        ASSERT_TRUE(w);
        EXPECT_EQ(w->geometry(), c.place) << c.name;
        EXPECT_EQ(w->toolTip(), QString::fromUtf16(c.hint)) << c.name;
        if (!c.text)
            continue;
        EXPECT_EQ(controlText(w), QString::fromUtf16(c.text)) << c.name;
    }
    struct Label {
        const char *name;
        QPoint place;
        const char16_t *text;
    };
    const Label labels[] = {
        {"Label1", {8, 6}, u"ぱるもん"},
        {"Label2", {5, 17}, u"Quillora for Win95"},
        {"Label3", {197, 19}, u"Ver.2.01"},
        {"Label5", {16, 24}, u"文字フォント"},
        {"Label6", {18, 56}, u"文字色"},
        {"Label7", {190, 56}, u"背景色"},
        {"FontSample", {10, 8}, u"ぱるもん\u3000Quillora"},
    };
    for (const Label &l : labels) {
        QLabel *label = child<QLabel>(*dialog, l.name);
        ASSERT_TRUE(label);
        // The version moves left only as far as it needs to stay inside the header.
        if (label->objectName() == QStringLiteral("Label3"))
            EXPECT_GE(label->x(), l.place.x() - 6);
        else
            EXPECT_EQ(label->pos(), l.place) << l.name;
        EXPECT_EQ(label->text(), QString::fromUtf16(l.text)) << l.name;
        // Nothing clipped: the label lies inside its parent.
        EXPECT_TRUE(inkArea(*label->parentWidget()).contains(labelInk(*label))) << l.name;
    }
    QLabel *maker = child<QLabel>(*dialog, "Label1");
    EXPECT_EQ(maker->font().family(), QStringLiteral("ＭＳ Ｐ明朝"));
    EXPECT_EQ(maker->font().pixelSize(), 13);
    EXPECT_TRUE(maker->font().bold() && maker->font().italic());
    EXPECT_EQ(child<QLabel>(*dialog, "Label2")->font().pixelSize(), 16);
    EXPECT_EQ(child<QLabel>(*dialog, "Label3")->font().pixelSize(), 13);
    EXPECT_EQ(child<QLabel>(*dialog, "FontSample")->toolTip(), QStringLiteral("サンプルイメージ"));
    EXPECT_TRUE(child<QPushButton>(*dialog, "OkButton")->isDefault());
    EXPECT_TRUE(child<QComboBox>(*dialog, "FontName")->isEditable());
    UpDown *arrows = child<UpDown>(*dialog, "UpDown1");
    EXPECT_EQ(arrows->minimum(), 1);
    EXPECT_EQ(arrows->maximum(), 1638);
}

TEST_F(StartupDialog, NothingIsClipped)
{
    m_window.startup.IniBackColor = QStringLiteral("0");
    auto dialog = open();
    // Joining the list into one string makes a failure print the entries themselves.
    EXPECT_EQ(clippedControls(*dialog).join(u' ').toStdString(), "");
}

TEST_F(StartupDialog, FaceListHoldsEveryReportedFaceSorted)
{
    auto dialog = open();
    const QStringList reported = fonts::installedFaceNames();
    QComboBox *faces = child<QComboBox>(*dialog, "FontName");
    QStringList listed;
    for (int i = 0; i < faces->count(); ++i)
        listed << faces->itemText(i);
    ASSERT_EQ(listed.size(), reported.size());
    // Neighbours that differ only in case compare as 0, so either order of such a pair passes.
    for (int i = 1; i < listed.size(); ++i)
        EXPECT_LE(QString::compare(listed[i - 1], listed[i], Qt::CaseInsensitive), 0) << i;
    // Both copies are sorted the same way before comparing, so the check covers the same faces
    // with the same number of repeats, whatever order they were reported in.
    QStringList a = listed, b = reported;
    a.sort();
    b.sort();
    EXPECT_EQ(a, b);
}

TEST_F(StartupDialog, ShowsTheStartupSettingsWithTheSampleAtItsStartingHeightFor10)
{
    // Colours are decimal texts with red in the lowest byte: 255 is 0x0000FF and shows as red,
    // 65280 is 0x00FF00 and shows as green. The first text is the background, the second the text
    // colour.
    m_window.startup = {QStringLiteral("255"), QStringLiteral("65280"), QStringLiteral("10"),
                        QStringLiteral("ＭＳ 明朝")};
    auto dialog = open();
    EXPECT_EQ(dialog->backgroundColor(), QColor(Qt::red));
    EXPECT_EQ(dialog->textColor(), QColor(Qt::green));
    EXPECT_EQ(child<QWidget>(*dialog, "SampleBack")->palette().color(QPalette::Window), QColor(Qt::red));
    QLabel *sample = child<QLabel>(*dialog, "FontSample");
    EXPECT_EQ(sample->palette().color(QPalette::WindowText), QColor(Qt::green));
    EXPECT_EQ(child<QComboBox>(*dialog, "FontName")->currentText(), QStringLiteral("ＭＳ 明朝"));
    EXPECT_EQ(child<QLineEdit>(*dialog, "FontSize")->text(), QStringLiteral("10"));
    // QFont reports -1 for pixelSize once a point size is set, and the reverse. A pixel size of 12
    // therefore proves that the sample was not resized to 10 points.
    EXPECT_EQ(sample->font().pixelSize(), 12);
    // The sample keeps its face until a face is picked from the list.
    EXPECT_EQ(sample->font().family(), QStringLiteral("ＭＳ Ｐゴシック"));
    EXPECT_EQ(sizeMessages(), 0);
}

TEST_F(StartupDialog, AnotherStartupSizeResizesTheSample)
{
    m_window.startup.IniFontSize = QStringLiteral("20");
    auto dialog = open();
    EXPECT_EQ(child<QLabel>(*dialog, "FontSample")->font().pointSize(), 20);
}

TEST_F(StartupDialog, SizeFieldCorrectsOutOfRangeSizesWithTheMessage)
{
    // Here pointSize -1 means the sample must stay as it was. For 2000, the steps 2, 20 and 200
    // are in range and the last key brings one message and 1638. For -5, the lone minus passes
    // silently, then -5 is raised to 1. A plain 0 is below the range too, yet it is left standing
    // without a message, just like abc or an empty field.
    struct Case {
        const char *typed;
        int messages;
        const char *shown;
        int pointSize;
    };
    const Case cases[] = {
        {"2000", 1, "1638", 1638}, {"-5", 1, "1", 1},     {"24", 0, "24", 24},
        {"0", 0, "0", -1},         {"abc", 0, "abc", -1}, {"", 0, "", -1},
    };
    for (const Case &c : cases) {
        // A new dialog for each case gives a sample still at its starting height. The window is
        // shared, so its requests are cleared to keep earlier messages out of the count.
        auto dialog = open();
        m_window.dialogs.clearRequests();
        QLineEdit *size = child<QLineEdit>(*dialog, "FontSize");
        retype(size, QString::fromLatin1(c.typed));
        EXPECT_EQ(sizeMessages(), c.messages) << c.typed;
        EXPECT_EQ(size->text(), QString::fromLatin1(c.shown)) << c.typed;
        QLabel *sample = child<QLabel>(*dialog, "FontSample");
        if (c.pointSize > 0) {
            EXPECT_EQ(sample->font().pointSize(), c.pointSize) << c.typed;
        } else {
            // Only the deleted "10" and the typed text ran the handler: neither changed the sample.
            EXPECT_EQ(sample->font().pixelSize(), 12) << c.typed;
        }
    }
}

TEST_F(StartupDialog, ArrowsStayWithinOneTo1638)
{
    auto dialog = open();
    QLineEdit *size = child<QLineEdit>(*dialog, "FontSize");
    UpDown *arrows = child<UpDown>(*dialog, "UpDown1");
    auto *up = arrows->findChild<QToolButton *>(QStringLiteral("up"));
    auto *down = arrows->findChild<QToolButton *>(QStringLiteral("down"));
    // The arrows have to step from the typed text, not from a position of their own: at 1638 Up
    // changes nothing, and after typing 1, Down stays at 1 and Up gives 2.
    retype(size, QStringLiteral("1638"));
    QTest::mouseClick(up, Qt::LeftButton);
    EXPECT_EQ(size->text(), QStringLiteral("1638"));
    retype(size, QStringLiteral("1"));
    QTest::mouseClick(down, Qt::LeftButton);
    EXPECT_EQ(size->text(), QStringLiteral("1"));
    QTest::mouseClick(up, Qt::LeftButton);
    EXPECT_EQ(size->text(), QStringLiteral("2"));
    EXPECT_EQ(child<QLabel>(*dialog, "FontSample")->font().pointSize(), 2);
    // Covers the whole test: stepping against either limit stops there quietly instead of running
    // into the size correction and its message.
    EXPECT_EQ(sizeMessages(), 0);
}

TEST_F(StartupDialog, PickingAFaceSetsTheSampleTypingDoesNot)
{
    auto dialog = open();
    QComboBox *faces = child<QComboBox>(*dialog, "FontName");
    // The Down key below moves from index 0 to index 1, which needs two installed faces.
    ASSERT_GE(faces->count(), 2);
    QLabel *sample = child<QLabel>(*dialog, "FontSample");
    QLineEdit *edit = faces->lineEdit();
    edit->selectAll();
    // keyClicks reduces each character to Latin-1, so the Japanese name is sent as the text of a
    // single key event instead.
    QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QStringLiteral("無い書体"), Qt::NoModifier);
    EXPECT_EQ(faces->currentText(), QStringLiteral("無い書体"));
    EXPECT_EQ(sample->font().family(), QStringLiteral("ＭＳ Ｐゴシック"));

    faces->setFocus();
    faces->setCurrentIndex(0);
    QTest::keyClick(faces, Qt::Key_Down); // a pick from the list
    EXPECT_EQ(sample->font().family(), faces->itemText(1));

    edit->selectAll();
    QTest::keyClicks(edit, "Typed");
    EXPECT_EQ(sample->font().family(), faces->itemText(1));
    EXPECT_EQ(faces->count(), static_cast<int>(fonts::installedFaceNames().size())); // nothing typed joins the list
}

TEST_F(StartupDialog, ColourDialogOpensOnBlackThenOnTheLastConfirmedColour)
{
    auto dialog = open();
    // Answers are used up in click order, and nullopt stands for a cancelled dialog: text colour
    // blue, background cancelled, background yellow, text colour cancelled.
    m_window.dialogs.answerColor(QColor(Qt::blue));
    m_window.dialogs.answerColor(std::nullopt);
    m_window.dialogs.answerColor(QColor(Qt::yellow));
    m_window.dialogs.answerColor(std::nullopt);
    QTest::mouseClick(child<QPushButton>(*dialog, "MojiColor"), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>(*dialog, "BackColor"), Qt::LeftButton);
    EXPECT_EQ(dialog->textColor(), QColor(Qt::blue));
    EXPECT_EQ(dialog->backgroundColor(), QColor(Qt::white)); // cancelled: unchanged
    QTest::mouseClick(child<QPushButton>(*dialog, "BackColor"), Qt::LeftButton);
    EXPECT_EQ(dialog->backgroundColor(), QColor(Qt::yellow));
    EXPECT_EQ(child<QWidget>(*dialog, "SampleBack")->palette().color(QPalette::Window), QColor(Qt::yellow));
    QTest::mouseClick(child<QPushButton>(*dialog, "MojiColor"), Qt::LeftButton);
    EXPECT_EQ(dialog->textColor(), QColor(Qt::blue));
    EXPECT_EQ(child<QLabel>(*dialog, "FontSample")->palette().color(QPalette::WindowText), QColor(Qt::blue));
    std::vector<QColor> initial;
    for (const auto &r : m_window.dialogs.requestsOf(ScriptedDialogService::Request::Kind::Color))
        initial.push_back(r.color);
    // Both buttons share one starting colour, and cancelling leaves it alone. The last dialog
    // opens for the text colour, which is blue, yet starts on yellow because that was confirmed
    // last.
    EXPECT_EQ(initial, (std::vector<QColor>{Qt::black, Qt::blue, Qt::blue, Qt::yellow}));
}

TEST_F(StartupDialog, ConfirmingStoresTheFourValuesInOrderByButtonEnterOrEscape)
{
    enum Way { Button, Enter, Escape };
    // Escape confirms here just as the button and Enter do; in these tests only Button1 leaves
    // without storing.
    for (Way way : {Button, Enter, Escape}) {
        m_writes.clear();
        auto dialog = open();
        // Three different channel values expose the byte order: red 0x12 goes lowest and blue 0x56
        // highest, giving 0x563412. Equal channels would hide a swap.
        m_window.dialogs.answerColor(QColor(0x12, 0x34, 0x56));
        m_window.dialogs.answerColor(QColor(Qt::red));
        QTest::mouseClick(child<QPushButton>(*dialog, "BackColor"), Qt::LeftButton);
        QTest::mouseClick(child<QPushButton>(*dialog, "MojiColor"), Qt::LeftButton);
        QLineEdit *size = child<QLineEdit>(*dialog, "FontSize");
        retype(size, QStringLiteral("14"));
        QLineEdit *face = child<QComboBox>(*dialog, "FontName")->lineEdit();
        face->selectAll();
        QTest::sendKeyEvent(QTest::Click, face, Qt::Key_unknown, QStringLiteral("手書き体"), Qt::NoModifier);
        if (way == Button)
            QTest::mouseClick(child<QPushButton>(*dialog, "OkButton"), Qt::LeftButton);
        else
            QTest::keyClick(size, way == Enter ? Qt::Key_Return : Qt::Key_Escape);
        EXPECT_FALSE(dialog->isVisible()) << way;
        // Confirming closes with Rejected, the same result as cancelling, so a caller cannot tell
        // the two apart by the result code. The writes are the difference.
        EXPECT_EQ(dialog->result(), QDialog::Rejected) << way;
        const std::vector<Write> expected = {
            {QStringLiteral("BackColor"), QString::number(0x563412)},
            {QStringLiteral("FontSize"), QStringLiteral("14")},
            {QStringLiteral("FontColor"), QStringLiteral("255")},
            {QStringLiteral("Font"), QStringLiteral("手書き体")},
        };
        // Comparing whole vectors also fails on an extra, missing or repeated write.
        EXPECT_EQ(m_writes, expected) << way;
    }
    // The running instance keeps what it read at its start.
    EXPECT_EQ(m_window.startup.IniFontSize, QStringLiteral("10"));
}

TEST_F(StartupDialog, CancelStoresNothingEvenAfterColoursWerePicked)
{
    auto dialog = open();
    m_window.dialogs.answerColor(QColor(Qt::red));
    QTest::mouseClick(child<QPushButton>(*dialog, "BackColor"), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>(*dialog, "Button1"), Qt::LeftButton);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_TRUE(m_writes.empty());
}

TEST_F(StartupDialog, FullWidthDigitsFromTheInputMethodSizeTheSampleAndAreStoredAsAscii)
{
    auto dialog = open();
    auto *size = child<QLineEdit>(*dialog, "FontSize");
    size->setFocus();
    size->selectAll();
    // The text is composed and then committed as an input method would do it. The field must turn
    // the full-width digits into ASCII so that the sample is sized to 20 and the store receives
    // 20.
    inputmethod::compose(size, QStringLiteral("２０"));
    inputmethod::commit(size, QStringLiteral("２０"));
    EXPECT_EQ(size->text(), QStringLiteral("20"));
    EXPECT_EQ(child<QLabel>(*dialog, "FontSample")->font().pointSize(), 20);
    QTest::mouseClick(child<QPushButton>(*dialog, "OkButton"), Qt::LeftButton);
    EXPECT_EQ(m_store[QStringLiteral("FontSize")], QStringLiteral("20"));
    EXPECT_EQ(sizeMessages(), 0);
}

TEST_F(StartupDialog, SizeTextsAreStoredAsTypedAndReadByTheNextInstance)
{
    // The empty text comes last on purpose of the check: m_store still holds abc by then, so
    // reading an empty text proves it was overwritten rather than absent.
    for (const char *typed : {"0", "abc", ""}) {
        auto dialog = open();
        retype(child<QLineEdit>(*dialog, "FontSize"), QString::fromLatin1(typed));
        QTest::mouseClick(child<QPushButton>(*dialog, "OkButton"), Qt::LeftButton);
        EXPECT_EQ(m_store[QStringLiteral("FontSize")], QString::fromLatin1(typed));

        startNextInstance();
        // Drops whatever the first dialog asked, so the count below belongs to the opening of the
        // second one. A stored text that is no usable size must load silently and leave the sample
        // at 12 pixels.
        m_window.dialogs.clearRequests();
        auto next = open();
        EXPECT_EQ(child<QLineEdit>(*next, "FontSize")->text(), QString::fromLatin1(typed));
        EXPECT_EQ(child<QLabel>(*next, "FontSample")->font().pixelSize(), 12) << typed;
        EXPECT_EQ(sizeMessages(), 0) << typed;
        // startNextInstance replaced the window's settings, so they are put back for the next
        // round to start from the defaults again.
        m_window.startup = StartupSettings::defaults();
    }
}

TEST_F(StartupDialog, FirstFailingWriteIsReportedAndTheDialogClosesAllTheSame)
{
    m_failOn = QStringLiteral("FontColor");
    auto dialog = open();
    QTest::mouseClick(child<QPushButton>(*dialog, "OkButton"), Qt::LeftButton);
    // FontColor is third in the order, so two writes stay in place and are not undone. Had Font
    // still been tried after the failure, it would appear here as a third entry.
    ASSERT_EQ(m_writes.size(), 2u);
    EXPECT_EQ(m_writes[0].first, QStringLiteral("BackColor"));
    EXPECT_EQ(m_writes[1].first, QStringLiteral("FontSize"));
    EXPECT_EQ(m_window.dialogs.errors(), QStringList{QStringLiteral("書き込めません: FontColor")});
    EXPECT_FALSE(dialog->isVisible());
}

} // namespace
