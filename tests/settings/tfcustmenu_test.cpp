/*
 * Drives the TFCustMenu dialog with simulated clicks, keystrokes and input method text, and checks
 * what it leaves in a fake document window. A test fills m_window.settings first, because showing
 * the dialog is what copies the record into its controls, then opens it, presses controls by
 * object name and reads m_window again. Choosing a colour or a graphic saver mode writes to the
 * record at once, so those changes outlive a cancel. The other fields reach the record on confirm,
 * which also applies the colour, menu, frame, taskbar and word wrap to the window. Pictures come
 * through a loader supplied by the fixture, which logs the requests and throws on failure.
 */
#include "support/fakedocumentwindow.h"
#include "support/widgetfit.h"

#include "platform/base/errors.h"
#include "platform/widgets/picturebox.h"
#include "platform/widgets/updown.h"
#include "settings/tfcustmenu.h"
#include "support/inputmethod.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Label5 shows this text when the document has no saver mode, and kGraphicOptions once the text
// saver's handler has run.
const QString kChooseMode = QStringLiteral("ｾｰﾊﾞｰﾓｰﾄﾞﾀﾌﾞからｸﾞﾗﾌｨｯｸ系ｾｰﾊﾞｰﾓｰﾄﾞを選択して下さい。");
const QString kGraphicOptions = QStringLiteral("グラフィックセーバーのオプションを選択して下さい。");

class DocumentDialog : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without a
    // directory to write to.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // A picture file of one colour.
    QString picture(const QString &name, const QColor &color, QSize size = {20, 10})
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(color);
        const QString path = m_dir.filePath(name);
        // The format is given outright, so it does not depend on the suffix of the name. EXPECT is
        // used because ASSERT cannot appear in a function that returns a value.
        EXPECT_TRUE(image.save(path, "BMP"));
        return path;
    }

    // Builds the dialog without showing it, for tests that look at what the constructor alone has
    // done. The loader captures this fixture, so the dialog must be destroyed before the fixture;
    // a local unique_ptr in the test body sees to that.
    std::unique_ptr<TFCustMenu> create()
    {
        return std::make_unique<TFCustMenu>(m_window, [this](const QString &path, bool transparent) {
            // Both logs are filled before the file is read, so a load that fails still counts as a
            // request.
            m_loads << path;
            m_transparentLoads << transparent;
            QImage image(path);
            // A null image becomes an exception, which is how the dialog learns that a picture
            // could not be read.
            if (image.isNull())
                throw AppError(QStringLiteral("%1 を読み込めません").arg(path));
            return image;
        });
    }

    std::unique_ptr<TFCustMenu> open()
    {
        auto dialog = create();
        dialog->show();
        return dialog;
    }

    // Looks a control up by object name and type anywhere below the dialog. A miss is recorded as
    // a failure and null is returned, so loops over tables add their own ASSERT before using the
    // pointer. Object names such as SraidData and MotionDataPanel are also names of fields in the
    // settings record; here they mean the group widgets.
    template <typename T> static T *child(const TFCustMenu &dialog, const char *name)
    {
        T *found = dialog.findChild<T *>(QString::fromLatin1(name));
        EXPECT_TRUE(found) << name;
        return found;
    }

    // The click goes straight to the widget, so a test can press a saver mode while another tab is
    // in front. QAbstractButton covers push buttons, radio buttons and check boxes alike.
    static void press(const TFCustMenu &dialog, const char *button)
    {
        QTest::mouseClick(child<QAbstractButton>(dialog, button), Qt::LeftButton);
    }

    // Clears the field before typing, so that "5" typed over "1" gives "5" and not "15". keyClicks
    // works with Latin-1 characters; Japanese text has to be sent in another way.
    static void retype(QLineEdit *edit, const QString &text)
    {
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }

    // Reads the enabled state in the order of the names, so one comparison covers a whole group.
    // isEnabled also reports false when a parent is disabled.
    static std::vector<bool> enabled(const TFCustMenu &dialog, std::initializer_list<const char *> names)
    {
        std::vector<bool> out;
        for (const char *name : names)
            out.push_back(child<QWidget>(dialog, name)->isEnabled());
        return out;
    }

    QTemporaryDir m_dir;
    // Stands in for the document and holds the record, the scripted colour answers and the list of
    // calls. It lives for the whole test, so a test that opens several dialogs carries settings
    // over unless it resets them.
    FakeDocumentWindow m_window;
    QStringList m_loads;
    // One flag per load request, in request order: true where the dialog asked for a transparent
    // picture.
    QList<bool> m_transparentLoads;
};

// Fields that are enabled in the text saver mode and disabled in the slide and off modes.
// SaverStart is left out because the slide mode enables it too. The tests compare against vectors
// of length 7, so that number must follow any change to this list.
const std::initializer_list<const char *> kTextSaverFields = {"TimeMode", "TimeFont", "DateMode", "DateFont",
                                                              "WordMode", "WordFont", "Word"};

TEST_F(DocumentDialog, FormHasItsFrameAndTabsWithTheirControlsAndPlaces)
{
    auto dialog = open();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("文書設定メニュー"));
    EXPECT_EQ(dialog->size(), QSize(368, 318));
    EXPECT_EQ(dialog->font().pixelSize(), 12);
    auto *pages = child<QTabWidget>(*dialog, "PageControl1");
    EXPECT_EQ(pages->geometry(), QRect(8, 56, 353, 225));
    ASSERT_EQ(pages->count(), 3);
    EXPECT_EQ(pages->currentIndex(), 0);
    EXPECT_EQ(pages->tabText(0), QStringLiteral("外観設定"));
    EXPECT_EQ(pages->tabText(1), QStringLiteral("ｾｰﾊﾞｰﾓｰﾄﾞ"));
    EXPECT_EQ(pages->tabText(2), QStringLiteral("ｸﾞﾗﾌｨｯｸｾｰﾊﾞｰﾃﾞｰﾀ"));

    // A place is relative to the control's parent, and a null text means that the text is not
    // checked.
    struct Control {
        const char *name;
        QRect place;
        const char16_t *text;
    };
    const Control controls[] = {
        {"HeaderPanel", {55, 4, 257, 36}, nullptr},
        {"OkButton", {109, 286, 65, 25}, u"確 認"},
        {"Button1", {212, 286, 65, 25}, u"取り消し"},
        {"GroupBox1", {7, 3, 330, 94}, u"背景色設定変更"},
        {"SampleBack", {42, 31, 231, 35}, nullptr},
        {"BackColor", {207, 69, 76, 20}, u"■背景色■"},
        {"GroupBox4", {8, 104, 329, 89}, u"フォーム外観"},
        {"MenuOnOff", {32, 29, 136, 17}, u"メニュ－  表示 あり"},
        {"TaskBar", {168, 29, 158, 17}, u"タスクバー 表示 あり"},
        {"ToolBar4", {32, 48, 137, 17}, u"ﾂｰﾙﾊﾞｰ\u3000表示 あり"},
        {"FormOnOff", {169, 48, 156, 17}, u"フォーム  表示 あり"},
        {"TextRiturn", {32, 64, 280, 17}, u"1行の文字数が長い時自動的に折り返す。"},
        {"SaverOff", {24, 16, 120, 16}, u"ｾｰﾊﾞｰ Ｏｆｆ"},
        {"SaverOn", {24, 32, 120, 16}, u"ﾃｷｽﾄ ｾｰﾊﾞｰ ﾓｰﾄﾞ"},
        {"Sraid", {152, 16, 180, 16}, u"紙芝居 ﾓｰﾄﾞ     (ｸﾞﾗﾌｨｯｸ)"},
        {"Motion", {152, 32, 180, 16}, u"ｱﾆﾒｰｼｮﾝ ﾓｰﾄﾞ   (ｸﾞﾗﾌｨｯｸ)"},
        {"SaverStart", {264, 54, 33, 20}, u"1"},
        {"TimeMode", {20, 82, 70, 17}, u"時 計"},
        {"DateMode", {20, 105, 70, 17}, u"日 付"},
        {"WordMode", {20, 129, 75, 17}, u"座右の銘"},
        {"TimeFont", {164, 81, 33, 20}, u"10"},
        {"DateFont", {164, 105, 33, 20}, u"10"},
        {"WordFont", {164, 128, 33, 20}, u"10"},
        {"Word", {164, 151, 150, 20}, u"ぱるもん\u3000Quillora"},
        {"Label5", {24, 80, 290, 30}, nullptr},
    };
    for (const Control &c : controls) {
        QWidget *w = child<QWidget>(*dialog, c.name);
        // Stops at a missing control, since the lines below dereference the pointer.
        ASSERT_TRUE(w);
        EXPECT_EQ(w->geometry(), c.place) << c.name;
        EXPECT_TRUE(w->parentWidget()->rect().contains(w->geometry())) << c.name;
        if (!c.text)
            continue;
        EXPECT_EQ(controlText(w), QString::fromUtf16(c.text)) << c.name;
    }
    // Labels are compared by position and not by size, because their size follows the font;
    // whether the text fits in the parent is checked through its drawn area instead.
    struct Label {
        const char *name;
        QPoint place;
        const char16_t *text;
    };
    const Label labels[] = {
        {"Label1", {8, 6}, u"ぱるもん"},
        {"Label2", {5, 17}, u"Quillora for Win95"},
        {"Label3", {199, 19}, u"Ver.2.01"},
        {"Label7", {105, 14}, u"背景色サンプル"},
        {"FontSample", {6, 5}, u"ぱるもん\u3000Quillora"},
        {"Label8", {152, 58}, u"ｾｰﾊﾞｰ起動時間（分）"},
        {"Label9", {103, 84}, u"ﾌｫﾝﾄｻｲｽﾞ"},
        {"Label10", {103, 108}, u"ﾌｫﾝﾄｻｲｽﾞ"},
        {"Label11", {102, 131}, u"ﾌｫﾝﾄｻｲｽﾞ"},
    };
    for (const Label &l : labels) {
        auto *label = child<QLabel>(*dialog, l.name);
        ASSERT_TRUE(label);
        // The version moves left only as far as it needs to stay inside the header.
        if (label->objectName() == QStringLiteral("Label3"))
            EXPECT_GE(label->x(), l.place.x() - 6);
        else
            EXPECT_EQ(label->pos(), l.place) << l.name;
        EXPECT_EQ(label->text(), QString::fromUtf16(l.text)) << l.name;
        EXPECT_TRUE(inkArea(*label->parentWidget()).contains(labelInk(*label))) << l.name;
    }
    for (const char *name : {"HeaderPanel", "Label1", "Label2", "Label3"})
        EXPECT_EQ(child<QWidget>(*dialog, name)->toolTip(), QStringLiteral("文書設定メニュー")) << name;
    EXPECT_EQ(child<QWidget>(*dialog, "SampleBack")->toolTip(), QStringLiteral("サンプルイメージ"));
    EXPECT_EQ(child<QWidget>(*dialog, "FontSample")->toolTip(), QStringLiteral("サンプルイメージ"));
    EXPECT_EQ(child<QWidget>(*dialog, "BackColor")->toolTip(), QStringLiteral("背景色変更"));
    EXPECT_TRUE(child<QPushButton>(*dialog, "OkButton")->isDefault());
    // The two groups fill the picture tab; the saver group fills its tab.
    pages->setCurrentIndex(2);
    // A stacked page gets its geometry when it becomes current, so the tab is switched before its
    // rectangle is read. Both picture groups must equal the same rectangle: they share one place,
    // and the chosen mode decides which is shown.
    const QRect page = child<QWidget>(*dialog, "TabSheet3")->rect();
    EXPECT_EQ(child<QWidget>(*dialog, "SraidData")->geometry(), page);
    EXPECT_EQ(child<QWidget>(*dialog, "MotionDataPanel")->geometry(), page);
    pages->setCurrentIndex(1);
    EXPECT_EQ(child<QWidget>(*dialog, "GroupBox2")->geometry(), child<QWidget>(*dialog, "TabSheet2")->rect());
    // The appearance tab's groups fit in the page.
    const QRect first = child<QWidget>(*dialog, "TabSheet1")->rect();
    EXPECT_TRUE(first.contains(child<QWidget>(*dialog, "GroupBox4")->geometry()));
    // This range does not clamp what comes from a record: later tests find position 0 and a shown
    // value of -4.
    for (const char *name : {"UpDown1", "UpDown2", "UpDown3", "UpDown4", "UpDown5"}) {
        auto *arrows = child<UpDown>(*dialog, name);
        EXPECT_EQ(arrows->minimum(), 1) << name;
        EXPECT_EQ(arrows->maximum(), 1638) << name;
    }
}

TEST_F(DocumentDialog, NothingIsClippedOnAnyTab)
{
    // With the slide mode set, the slide group is the one shown when the loop reaches the third
    // tab.
    m_window.settings.Sraid = true;
    auto dialog = open();
    auto *pages = child<QTabWidget>(*dialog, "PageControl1");
    for (int tab = 0; tab < 3; ++tab) {
        pages->setCurrentIndex(tab);
        // Joined into a string so that a failure prints the names of the clipped controls.
        EXPECT_EQ(clippedControls(*dialog).join(u' ').toStdString(), "") << tab;
    }
    // The third tab is still in front after the loop, so this swaps in the moving picture group at
    // the same place and checks that as well.
    press(*dialog, "Motion");
    EXPECT_EQ(clippedControls(*dialog).join(u' ').toStdString(), "");
    // The hint under the groups, in both of its texts.
    press(*dialog, "SaverOn");
    auto *hint = child<QLabel>(*dialog, "Label5");
    for (const QString &text : {kGraphicOptions, kChooseMode}) {
        hint->setText(text);
        // The wrapped height of the text at the label's width must fit the label, which the form
        // test fixes at 290 by 30.
        EXPECT_LE(hint->heightForWidth(hint->width()), hint->height()) << text.toStdString();
    }
}

TEST_F(DocumentDialog, TextSaverDocumentOpensWithItsFieldsEnabled)
{
    m_window.settings.SaverOnOff = true;
    m_window.settings.SaverTimeMode = true;
    m_window.settings.SaverWordFont = QStringLiteral("24");
    m_window.settings.SaverWord = QStringLiteral("一期一会");
    auto dialog = open();
    EXPECT_TRUE(child<QRadioButton>(*dialog, "SaverOn")->isChecked());
    EXPECT_TRUE(child<QLineEdit>(*dialog, "SaverStart")->isEnabled());
    EXPECT_EQ(enabled(*dialog, kTextSaverFields), std::vector<bool>(7, true));
    EXPECT_EQ(child<QLabel>(*dialog, "Label5")->text(), kGraphicOptions);
    // isHidden reads the widget's own flag. isVisible would be false here whatever the mode,
    // because the first tab is in front.
    EXPECT_FALSE(child<QLabel>(*dialog, "Label5")->isHidden());
    EXPECT_TRUE(child<QWidget>(*dialog, "SraidData")->isHidden());
    EXPECT_TRUE(child<QWidget>(*dialog, "MotionDataPanel")->isHidden());
    EXPECT_TRUE(child<QCheckBox>(*dialog, "TimeMode")->isChecked());
    EXPECT_FALSE(child<QCheckBox>(*dialog, "DateMode")->isChecked());
    EXPECT_EQ(child<QLineEdit>(*dialog, "WordFont")->text(), QStringLiteral("24"));
    EXPECT_EQ(child<QLineEdit>(*dialog, "Word")->text(), QStringLiteral("一期一会"));
}

// No mode flag is set in the record, which is what the off button stands for; off has no flag of
// its own.
TEST_F(DocumentDialog, DocumentWithoutSaverOpensWithEverySaverFieldDisabled)
{
    auto dialog = open();
    EXPECT_TRUE(child<QRadioButton>(*dialog, "SaverOff")->isChecked());
    EXPECT_FALSE(child<QLineEdit>(*dialog, "SaverStart")->isEnabled());
    EXPECT_EQ(enabled(*dialog, kTextSaverFields), std::vector<bool>(7, false));
    // The arrows are never disabled.
    EXPECT_TRUE(child<QWidget>(*dialog, "UpDown2")->isEnabled());
    EXPECT_TRUE(child<QWidget>(*dialog, "SraidData")->isHidden());
    EXPECT_TRUE(child<QWidget>(*dialog, "MotionDataPanel")->isHidden());
    auto *hint = child<QLabel>(*dialog, "Label5");
    EXPECT_EQ(hint->text(), kChooseMode);
    EXPECT_FALSE(hint->isHidden());
    // Opening in the off mode leaves the "\n" mark in place. Newly choosing a graphic mode would
    // have written " " instead, so the two marks tell the cases apart.
    EXPECT_EQ(m_window.settings.SraidData.entry(1), QStringLiteral("\n"));
}

// The mode comes from the record here, so opening must not blank the list the way a fresh click on
// the same button does.
TEST_F(DocumentDialog, SlideDocumentOpensWithTheSlideGroupAndKeepsItsList)
{
    m_window.settings.Sraid = true;
    const QString a = picture(QStringLiteral("a.bmp"), Qt::red);
    m_window.settings.SraidData.setRowCount(2);
    // Picture entries count from 1. The file has to exist, because an entry whose picture fails to
    // load is replaced in the dialog's list.
    m_window.settings.SraidData.setEntry(1, a);
    auto dialog = open();
    EXPECT_TRUE(child<QRadioButton>(*dialog, "Sraid")->isChecked());
    EXPECT_FALSE(child<QWidget>(*dialog, "SraidData")->isHidden());
    EXPECT_TRUE(child<QWidget>(*dialog, "MotionDataPanel")->isHidden());
    EXPECT_TRUE(child<QLabel>(*dialog, "Label5")->isHidden()); // under the group
    EXPECT_TRUE(child<QLineEdit>(*dialog, "SaverStart")->isEnabled());
    EXPECT_EQ(enabled(*dialog, kTextSaverFields), std::vector<bool>(7, false));
    EXPECT_EQ(m_window.settings.SraidData.entry(1), a);

    // Off after the slide mode disables the fields but leaves the slide group shown.
    press(*dialog, "SaverOff");
    EXPECT_FALSE(child<QLineEdit>(*dialog, "SaverStart")->isEnabled());
    EXPECT_FALSE(child<QWidget>(*dialog, "SraidData")->isHidden());
}

// The click itself sets the mode flag and overwrites the list in the record, and cancel restores
// neither.
TEST_F(DocumentDialog, NewlyChosenGraphicModeBlanksTheSlideListAndStaysAfterCancel)
{
    struct Case {
        const char *button;
        // A pointer to member lets one loop check a different flag for each button.
        bool DocumentSettings::*flag;
        const char *group;
    };
    const Case cases[] = {{"Sraid", &DocumentSettings::Sraid, "SraidData"},
                          {"Motion", &DocumentSettings::Motion, "MotionDataPanel"}};
    for (const Case &c : cases) {
        // Resets the record, since the previous round left its flag and its blanked list behind.
        m_window.settings = DocumentSettings();
        m_window.settings.SaverOnOff = true;
        m_window.settings.SraidData.setRowCount(2);
        m_window.settings.SraidData.setEntry(0, QStringLiteral("\n"));
        m_window.settings.SraidData.setEntry(1, QStringLiteral("/p/one.bmp"));
        m_window.settings.SraidData.setEntry(2, QStringLiteral("/p/two.bmp"));
        // Lies past the row count of 2. Blanking runs from entry 0 to the row count inclusive, so
        // entries 0, 1 and 2 become " " and this one must survive.
        m_window.settings.SraidData.setEntry(3, QStringLiteral("/p/beyond.bmp"));
        auto dialog = open();
        press(*dialog, c.button);
        EXPECT_FALSE(child<QWidget>(*dialog, c.group)->isHidden()) << c.button;
        press(*dialog, "Button1");
        EXPECT_FALSE(dialog->isVisible());
        const DocumentSettings &doc = m_window.settings;
        EXPECT_TRUE(doc.*c.flag) << c.button;
        // The record now holds two mode flags together. They are reduced to one on confirm, not on
        // the click.
        EXPECT_TRUE(doc.SaverOnOff) << c.button; // no other mode flag is touched
        EXPECT_EQ(doc.SraidData.rowCount(), 2);
        for (int i = 0; i <= 2; ++i)
            EXPECT_EQ(doc.SraidData.entry(i), QStringLiteral(" ")) << c.button << i;
        EXPECT_EQ(doc.SraidData.entry(3), QStringLiteral("/p/beyond.bmp"));
        EXPECT_EQ(doc.CurBackColor, QStringLiteral("clRed")); // nothing else written back
    }
}

// The dialog takes its own copy of the list when shown. Pressing the mode button blanks the record
// but not that copy, and confirm writes the copy back, so the paths return.
TEST_F(DocumentDialog, SlideModeThenConfirmKeepsTheListTheDialogShowed)
{
    const QString a = picture(QStringLiteral("a.bmp"), Qt::red);
    const QString b = picture(QStringLiteral("b.bmp"), Qt::blue);
    m_window.settings.SraidData.setRowCount(2);
    m_window.settings.SraidData.setEntry(1, a);
    m_window.settings.SraidData.setEntry(2, b);
    // Taken before the dialog opens, because the record's list is blanked on the way.
    const PictureList shown = m_window.settings.SraidData;
    auto dialog = open();
    press(*dialog, "Sraid");
    EXPECT_EQ(m_window.settings.SraidData.entry(1), QStringLiteral(" "));
    press(*dialog, "OkButton");
    EXPECT_TRUE(m_window.settings.Sraid);
    EXPECT_EQ(m_window.settings.SraidData, shown);
}

// Opening runs the handler of every flag that is set, with Motion after the text saver. The radio
// buttons are exclusive, so the later one stays checked, while the hint keeps the text that the
// earlier handler gave it.
TEST_F(DocumentDialog, SeveralModesOnOpenWithTheLastAndConfirmLeavesOnlyIt)
{
    m_window.settings.SaverOnOff = true;
    m_window.settings.Motion = true;
    auto dialog = open();
    EXPECT_TRUE(child<QRadioButton>(*dialog, "Motion")->isChecked());
    EXPECT_FALSE(child<QRadioButton>(*dialog, "SaverOn")->isChecked());
    EXPECT_FALSE(child<QWidget>(*dialog, "MotionDataPanel")->isHidden());
    // The text saver's handler ran first and set the hint.
    EXPECT_EQ(child<QLabel>(*dialog, "Label5")->text(), kGraphicOptions);
    // Confirm writes the flags from the radio buttons, which clears the SaverOnOff flag that the
    // record came in with.
    press(*dialog, "OkButton");
    EXPECT_FALSE(m_window.settings.SaverOnOff);
    EXPECT_FALSE(m_window.settings.Sraid);
    EXPECT_TRUE(m_window.settings.Motion);
}

TEST_F(DocumentDialog, BackgroundPickedThenCancelChangesTheRecordButNotTheEditor)
{
    auto dialog = open();
    m_window.dialogs.answerColor(QColor(Qt::red));
    press(*dialog, "BackColor");
    // Colours are stored as decimal text with red in the lowest byte, so pure red is 0x0000FF, or
    // 255.
    EXPECT_EQ(m_window.settings.CurBackColor, QStringLiteral("255"));
    EXPECT_EQ(child<QWidget>(*dialog, "SampleBack")->palette().color(QPalette::Window), QColor(Qt::red));
    EXPECT_EQ(child<QPushButton>(*dialog, "BackColor")->palette().color(QPalette::ButtonText), QColor(Qt::red));
    press(*dialog, "Button1");
    EXPECT_EQ(m_window.settings.CurBackColor, QStringLiteral("255"));
    // 16777215 is 0xFFFFFF, white: the editor takes the new colour on confirm, not when it is
    // picked.
    EXPECT_EQ(m_window.editorBackground, 16777215);
}

// Pressing the button rewrites the record as a plain number even when the colour dialog is
// cancelled: "  65280 green" becomes "65280", with the leading spaces and the trailing word
// dropped.
TEST_F(DocumentDialog, CancelledColourDialogNormalisesTheRecordAndOpensOnTheLastConfirmedColour)
{
    m_window.settings.CurBackColor = QStringLiteral("  65280 green");
    auto dialog = open();
    // Answers are used up in order, one per press; nullopt means the user cancelled. The three
    // presses are a cancel, blue, and another cancel.
    m_window.dialogs.answerColor(std::nullopt);
    m_window.dialogs.answerColor(QColor(Qt::blue));
    m_window.dialogs.answerColor(std::nullopt);
    press(*dialog, "BackColor");
    EXPECT_EQ(m_window.settings.CurBackColor, QStringLiteral("65280"));
    press(*dialog, "BackColor");
    press(*dialog, "BackColor");
    EXPECT_EQ(m_window.settings.CurBackColor, QString::number(0xFF0000));
    std::vector<QColor> initial;
    for (const auto &r : m_window.dialogs.requestsOf(ScriptedDialogService::Request::Kind::Color))
        initial.push_back(r.color);
    // The initial colour is not taken from the record, which holds green at first. It is black
    // until a colour has been confirmed, so the first two requests show black and the third shows
    // blue from the second press.
    EXPECT_EQ(initial, (std::vector<QColor>{Qt::black, Qt::black, Qt::blue}));
}

TEST_F(DocumentDialog, ConfirmWritesEveryFieldBackAndAppliesTheWindowParts)
{
    // The text saver mode enables the fields that are typed into below.
    m_window.settings.SaverOnOff = true;
    auto dialog = open();
    m_window.dialogs.answerColor(QColor(0x10, 0x20, 0x30));
    press(*dialog, "BackColor");
    retype(child<QLineEdit>(*dialog, "SaverStart"), QStringLiteral("5"));
    press(*dialog, "DateMode");
    retype(child<QLineEdit>(*dialog, "TimeFont"), QStringLiteral("11"));
    retype(child<QLineEdit>(*dialog, "DateFont"), QStringLiteral("12"));
    retype(child<QLineEdit>(*dialog, "WordFont"), QStringLiteral("13"));
    auto *word = child<QLineEdit>(*dialog, "Word");
    word->selectAll();
    // Sent as one key event carrying the whole text, because keyClicks cannot type characters
    // outside Latin-1.
    QTest::sendKeyEvent(QTest::Click, word, Qt::Key_unknown, QStringLiteral("七転八起"), Qt::NoModifier);
    // This field belongs to the slide group, which is hidden in the text mode; confirm still
    // stores it in TTiming.
    retype(child<QLineEdit>(*dialog, "Timing"), QStringLiteral("7"));
    press(*dialog, "MenuOnOff");
    press(*dialog, "TaskBar");
    press(*dialog, "TextRiturn");
    press(*dialog, "OkButton");
    EXPECT_FALSE(dialog->isVisible());
    // Confirming closes the dialog with Rejected, so the result code does not tell a confirm from
    // a cancel.
    EXPECT_EQ(dialog->result(), QDialog::Rejected);

    const DocumentSettings &doc = m_window.settings;
    // The picked colour has red 0x10, green 0x20 and blue 0x30; with blue in the highest byte that
    // gives 0x302010.
    EXPECT_EQ(doc.CurBackColor, QString::number(0x302010));
    EXPECT_EQ(m_window.editorBackground, 0x302010);
    EXPECT_TRUE(doc.SaverOnOff);
    EXPECT_EQ(doc.SaverTime, QStringLiteral("5"));
    EXPECT_FALSE(doc.SaverTimeMode);
    EXPECT_TRUE(doc.SaverDateMode);
    EXPECT_EQ(doc.SaverTimeFont, QStringLiteral("11"));
    EXPECT_EQ(doc.SaverDateFont, QStringLiteral("12"));
    EXPECT_EQ(doc.SaverWordFont, QStringLiteral("13"));
    EXPECT_EQ(doc.SaverWord, QStringLiteral("七転八起"));
    EXPECT_EQ(doc.TTiming, QStringLiteral("7"));
    EXPECT_FALSE(doc.FileMenuOn);
    EXPECT_TRUE(doc.ToolBar3);
    EXPECT_FALSE(doc.TaskBar1);
    EXPECT_FALSE(m_window.taskbarShown);
    EXPECT_FALSE(doc.TextRiturn);
    // Word wrap changed as well but leaves no entry in the call list, so it is checked through the
    // window's own state.
    EXPECT_FALSE(m_window.wordWrap);
    // Toggles run only for the parts that differ; the taskbar is applied every time.
    EXPECT_EQ(m_window.calls, (QStringList{QStringLiteral("CustMenu1Click"), QStringLiteral("applyTaskbar")}));
}

// The first dialog is destroyed before the second opens, and the second reads the frame as already
// off. Box and record then agree, so confirming must not run the toggle again, which would turn
// the frame back on.
TEST_F(DocumentDialog, UncheckingTheFrameAndConfirmingRunsTheFrameToggleOnlyThen)
{
    {
        auto dialog = open();
        press(*dialog, "FormOnOff");
        press(*dialog, "OkButton");
    }
    EXPECT_FALSE(m_window.settings.WindowWaku);
    EXPECT_TRUE(m_window.calls.contains(QStringLiteral("waku2Click")));
    // Drops the calls of the first round so that the last check sees the second alone.
    m_window.calls.clear();
    {
        auto dialog = open();
        EXPECT_FALSE(child<QCheckBox>(*dialog, "FormOnOff")->isChecked());
        press(*dialog, "OkButton");
    }
    EXPECT_EQ(m_window.calls, QStringList{QStringLiteral("applyTaskbar")});
}

// Confirm stores the text of the field unchecked. The next opening reads it as a number through
// the arrows, and text that is not a number becomes 0, which replaces "abc" in the field.
TEST_F(DocumentDialog, TypedMinutesAreStoredAsTypedAndShownAsZeroNextTime)
{
    m_window.settings.SaverOnOff = true;
    {
        auto dialog = open();
        retype(child<QLineEdit>(*dialog, "SaverStart"), QStringLiteral("abc"));
        press(*dialog, "OkButton");
    }
    EXPECT_EQ(m_window.settings.SaverTime, QStringLiteral("abc"));
    auto dialog = open();
    EXPECT_EQ(child<QLineEdit>(*dialog, "SaverStart")->text(), QStringLiteral("0"));
    EXPECT_EQ(child<UpDown>(*dialog, "UpDown2")->position(), 0);
}

// The conversion takes place in the edit itself, so the field already shows ASCII digits before
// confirm copies its text to the record.
TEST_F(DocumentDialog, FullWidthDigitsFromTheInputMethodAreStoredAsAsciiDigits)
{
    struct Case {
        QString DocumentSettings::*field;
        const char *edit;
        QString typed;
        const char *stored;
    };
    const Case cases[] = {
        {&DocumentSettings::SaverTime, "SaverStart", QStringLiteral("２"), "2"},
        {&DocumentSettings::TTiming, "Timing", QStringLiteral("１５"), "15"},
        {&DocumentSettings::SaverTimeFont, "TimeFont", QStringLiteral("２４"), "24"},
        {&DocumentSettings::SaverDateFont, "DateFont", QStringLiteral("１２"), "12"},
        {&DocumentSettings::SaverWordFont, "WordFont", QStringLiteral("１０"), "10"},
    };
    for (const Case &c : cases) {
        m_window.settings = DocumentSettings();
        m_window.settings.SaverOnOff = true;
        auto dialog = open();
        auto *edit = child<QLineEdit>(*dialog, c.edit);
        edit->setEnabled(true); // the slide interval's group is hidden in the text mode
        // With the old text selected, the composed text replaces it: "10" becomes "24" and not
        // "1024".
        edit->selectAll();
        inputmethod::compose(edit, c.typed);
        inputmethod::commit(edit, c.typed);
        EXPECT_EQ(edit->text(), QString::fromLatin1(c.stored)) << c.edit;
        press(*dialog, "OkButton");
        EXPECT_EQ(m_window.settings.*c.field, QString::fromLatin1(c.stored)) << c.edit;
    }
}

// On opening, the arrows parse the whole stored text and put the result back in the field. Outer
// spaces are dropped, "0x10" and "$1F" are read as hexadecimal (16, and 16 + 15 = 31), and "12pt"
// gives 0 because of its tail, unlike the colour text, which keeps its leading number.
TEST_F(DocumentDialog, UpDownsTakeTheWholeNumberOfTheirFields)
{
    struct Case {
        QString DocumentSettings::*field;
        const char *edit;
        const char *text;
        const char *shown;
    };
    const Case cases[] = {
        {&DocumentSettings::SaverTime, "SaverStart", " 3 ", "3"},
        {&DocumentSettings::SaverTimeFont, "TimeFont", "0x10", "16"},
        {&DocumentSettings::SaverDateFont, "DateFont", "12pt", "0"},
        {&DocumentSettings::SaverWordFont, "WordFont", "-4", "-4"},
        {&DocumentSettings::TTiming, "Timing", "$1F", "31"},
    };
    for (const Case &c : cases) {
        m_window.settings = DocumentSettings();
        // No saver mode is set in this record, so the dialog opens in the off mode; the numbers
        // are still parsed on opening and stored on confirm.
        m_window.settings.*c.field = QString::fromLatin1(c.text);
        auto dialog = open();
        EXPECT_EQ(child<QLineEdit>(*dialog, c.edit)->text(), QString::fromLatin1(c.shown)) << c.edit;
        // Confirming without a touch stores what the field shows.
        press(*dialog, "OkButton");
        EXPECT_EQ(m_window.settings.*c.field, QString::fromLatin1(c.shown)) << c.edit;
    }
}

// Escape stores the edits just as Enter does, so discarding them takes the cancel button.
TEST_F(DocumentDialog, EscapeAndEnterConfirm)
{
    for (int key : {Qt::Key_Escape, Qt::Key_Return}) {
        m_window.settings = DocumentSettings();
        m_window.settings.SaverOnOff = true;
        auto dialog = open();
        auto *minutes = child<QLineEdit>(*dialog, "SaverStart");
        retype(minutes, QStringLiteral("9"));
        QTest::keyClick(minutes, static_cast<Qt::Key>(key));
        EXPECT_FALSE(dialog->isVisible()) << key;
        EXPECT_EQ(dialog->result(), QDialog::Rejected);
        EXPECT_EQ(m_window.settings.SaverTime, QStringLiteral("9")) << key;
    }
}

// Uses create() because both effects belong to the constructor and must be there before the dialog
// is shown. The offset starts at "5" so that the reset to "0" can be seen.
TEST_F(DocumentDialog, CreationSetsTheOffsetAndTheMovingSampleTakesBuiltInPictureOne)
{
    m_window.offset = QStringLiteral("5");
    auto dialog = create();
    EXPECT_EQ(m_window.offset, QStringLiteral("0"));
    EXPECT_EQ(child<PictureBox>(*dialog, "Image6")->picture(), m_window.builtIn[1]);
    EXPECT_TRUE(child<PictureBox>(*dialog, "Image6")->transparent());
}

TEST_F(DocumentDialog, ShowingLoadsSlotsAndSamplesAndDropsFailuresSilently)
{
    const QString a = picture(QStringLiteral("a.bmp"), Qt::red);
    const QString c = picture(QStringLiteral("c.bmp"), Qt::green);
    const QString back = picture(QStringLiteral("back.bmp"), Qt::blue, {50, 40});
    DocumentSettings &doc = m_window.settings;
    // The five entries cover a readable file, a missing one, another readable one, a blank and a
    // repeat of the first.
    doc.SraidData.setRowCount(5);
    doc.SraidData.setEntry(1, a);
    doc.SraidData.setEntry(2, m_dir.filePath(QStringLiteral("missing.bmp")));
    doc.SraidData.setEntry(3, c);
    doc.SraidData.setEntry(4, QStringLiteral(" "));
    // The load log expected below holds five requests: entries 1, 2 and 3, the background and the
    // moving picture. The blank entry 4 and this entry are therefore not loaded, yet both keep
    // their text.
    doc.SraidData.setEntry(5, a);
    // In this list entry 1 is the background and entry 2 the moving picture.
    doc.MotionDataPanel.setEntry(1, back);
    doc.MotionDataPanel.setEntry(2, m_dir.filePath(QStringLiteral("gone.wmf")));
    auto dialog = create();
    EXPECT_TRUE(dialog->SraidDataPanel.isEmptyMarkAt(1)); // nothing copied before showing
    dialog->show();
    // The loader threw for two files, and neither exception may lead to a message box.
    EXPECT_TRUE(m_window.dialogs.requests().empty());

    EXPECT_EQ(dialog->SraidDataPanel.rowCount(), 5);
    EXPECT_EQ(dialog->SraidDataPanel.entry(1), a);
    // A failed load turns the path into the "\n" mark, whereas the " " of entry 4 is kept as it
    // was.
    EXPECT_EQ(dialog->SraidDataPanel.entry(2), QStringLiteral("\n"));
    EXPECT_EQ(dialog->SraidDataPanel.entry(3), c);
    EXPECT_EQ(dialog->SraidDataPanel.entry(4), QStringLiteral(" "));
    EXPECT_EQ(dialog->SraidDataPanel.entry(5), a);
    EXPECT_EQ(child<PictureBox>(*dialog, "Image1")->picture().pixelColor(0, 0), QColor(Qt::red));
    EXPECT_TRUE(child<PictureBox>(*dialog, "Image2")->picture().isNull());
    EXPECT_EQ(child<PictureBox>(*dialog, "Image3")->picture().pixelColor(0, 0), QColor(Qt::green));
    EXPECT_TRUE(child<PictureBox>(*dialog, "Image4")->picture().isNull());
    // The background has its own size, 50 by 40 against the default 20 by 10, so a slot picture in
    // its place would be noticed.
    EXPECT_EQ(child<PictureBox>(*dialog, "Image5")->picture().size(), QSize(50, 40));
    EXPECT_EQ(dialog->MotionDataP.entry(1), back);
    EXPECT_EQ(dialog->MotionDataP.entry(2), QStringLiteral("\n"));
    // The moving picture failed to load, so the box keeps the built-in picture that the
    // constructor gave it.
    EXPECT_EQ(child<PictureBox>(*dialog, "Image6")->picture(), m_window.builtIn[1]);
    // Slots and the background load opaque, the moving picture transparent.
    EXPECT_EQ(m_transparentLoads, (QList<bool>{false, false, false, false, true}));

    // Confirm writes the dialog's lists back, so the path of a missing file is lost from the
    // record and replaced by the mark.
    press(*dialog, "OkButton");
    EXPECT_EQ(doc.SraidData.entry(2), QStringLiteral("\n"));
    EXPECT_EQ(doc.SraidData.entry(5), a);
    EXPECT_EQ(doc.MotionDataPanel.entry(1), back);
    EXPECT_EQ(doc.MotionDataPanel.entry(2), QStringLiteral("\n"));
}

} // namespace

namespace {

// The radio buttons must act as one stop in the Tab order, entered on the checked button and not
// on the first one.
TEST_F(DocumentDialog, TabEntersTheSaverModesOnTheChosenOneAndSpaceKeepsIt)
{
    struct Case {
        bool DocumentSettings::*flag;
        const char *chosen;
    };
    const Case cases[] = {{nullptr, "SaverOff"},
                          {&DocumentSettings::SaverOnOff, "SaverOn"},
                          {&DocumentSettings::Sraid, "Sraid"},
                          {&DocumentSettings::Motion, "Motion"}};
    for (const Case &c : cases) {
        // The record outlives the dialog of the previous round, and moving onto a graphic mode
        // with the arrow sets its flag there, so the flags are cleared before one is set.
        m_window.settings.SaverOnOff = m_window.settings.Sraid = m_window.settings.Motion = false;
        // A null member pointer stands for the off mode and must not be applied to the record.
        if (c.flag)
            m_window.settings.*c.flag = true;
        auto dialog = open();
        // Keyboard focus is given to widgets of the active window, so without this focusWidget()
        // would not report the button.
        QApplication::setActiveWindow(dialog.get());
        auto *pages = child<QTabWidget>(*dialog, "PageControl1");
        pages->setCurrentIndex(1);
        pages->tabBar()->setFocus();
        QTest::keyClick(pages->tabBar(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), child<QRadioButton>(*dialog, c.chosen)) << c.chosen;
        // Space on a checked button of an exclusive group leaves it checked.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        EXPECT_TRUE(child<QRadioButton>(*dialog, c.chosen)->isChecked()) << c.chosen;
        // An arrow moves the choice; Tab then enters the group on the new choice.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        // The neighbour depends on the starting button, so the test takes whatever has focus now
        // and requires it to be a checked radio button.
        QWidget *moved = QApplication::focusWidget();
        ASSERT_TRUE(qobject_cast<QRadioButton *>(moved)) << c.chosen;
        EXPECT_TRUE(static_cast<QRadioButton *>(moved)->isChecked()) << c.chosen;
        // Leaves the group and enters it again, to show that the Tab stop followed the choice and
        // did not stay on the button that was checked at opening.
        pages->tabBar()->setFocus();
        QTest::keyClick(pages->tabBar(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), moved) << c.chosen;
    }
}

} // namespace
