/*
 * Drives the picture tab of the document settings dialog with mouse, key and menu events, and
 * checks its slots, its working lists and the document behind it. A fake document window holds the
 * settings, gives scripted answers to the file chooser and records errors, the scroll offset and
 * the picked slot. The dialog edits the copies SraidDataPanel and MotionDataP, which OkButton
 * stores in the settings. A test therefore fills the settings, calls open(), queues chooser
 * answers and only then acts. The entry behind a slot is the slot's number plus the offset.
 */
#include "support/fakedocumentwindow.h"

#include "platform/base/errors.h"
#include "platform/widgets/picturebox.h"
#include "saver/picturelistseditor.h"
#include "settings/tfcustmenu.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The picture tab of a document settings dialog opened on a slide-mode document, with the
// editor attached as the main window attaches it.
class PictureTab : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Slide mode is the default here; tests of the animation group switch Motion on
        // themselves.
        m_window.settings.Sraid = true;
        const QColor colors[] = {Qt::red,  Qt::green,   Qt::blue,    Qt::yellow,
                                 Qt::cyan, Qt::magenta, Qt::darkRed, Qt::darkGreen};
        // Every file has its own colour, so one pixel of a slot tells which entry it shows.
        for (int i = 0; i < 8; ++i)
            m_pictures << picture(QStringLiteral("p%1.bmp").arg(i + 1), colors[i]);
    }

    QString picture(const QString &name, const QColor &color)
    {
        QImage image(16, 12, QImage::Format_RGB32);
        image.fill(color);
        const QString path = m_dir.filePath(name);
        // EXPECT, because ASSERT returns without a value and cannot be used in a function that
        // returns one. BMP keeps the colours exact, which the pixel comparisons rely on.
        EXPECT_TRUE(image.save(path, "BMP"));
        return path;
    }

    // Sets the document's slide list: entries 1.. as given, row count rows.
    void setSlides(const QStringList &entries, int rows)
    {
        // Entry 0 takes a line feed and the given entries start at 1. With rows equal to their
        // number, the last entry sits at index rows, one past the counted rows 0 to rows - 1. The
        // insert and delete tests depend on that.
        PictureList &list = m_window.settings.SraidData;
        list = PictureList(rows);
        list.setEntry(0, QStringLiteral("\n"));
        for (int i = 0; i < entries.size(); ++i)
            list.setEntry(i + 1, entries[i]);
    }

    void open()
    {
        // The dialog gets its picture loader from here. An unreadable file throws AppError, which
        // the tests then expect to find among the window's errors. The flag is ignored.
        m_dialog = std::make_unique<TFCustMenu>(m_window, [this](const QString &path, bool) {
            QImage image(path);
            if (image.isNull())
                throw AppError(QStringLiteral("%1 を読み込めません").arg(path));
            return image;
        });
        // No pointer is kept: the editor is a child of the dialog, where editor() finds it, and is
        // deleted with it.
        new PictureListsEditor(*m_dialog);
        m_dialog->show();
        // The picture page must be the current one, because widgets on the other pages of a tab
        // widget count as not visible and the visibility checks would fail.
        child<QTabWidget>("PageControl1")->setCurrentIndex(2);
    }

    PictureListsEditor &editor() const { return *m_dialog->findChild<PictureListsEditor *>(); }

    template <typename T = QWidget> T *child(const QString &name) const
    {
        T *found = m_dialog->findChild<T *>(name);
        EXPECT_TRUE(found) << name.toStdString();
        return found;
    }
    PictureBox *slot(int k) const { return child<PictureBox>(QStringLiteral("Image%1").arg(k)); }
    QString number(int k) const { return child<QLabel>(QStringLiteral("ImgNo%1").arg(k))->text(); }
    void click(const char *name) const
    {
        QTest::mouseClick(child<QAbstractButton>(QString::fromLatin1(name)), Qt::LeftButton);
    }
    void doubleClick(QWidget *w) const { QTest::mouseDClick(w, Qt::LeftButton, {}, QPoint(5, 5)); }
    void menuCommand(const char *item, int k) const
    {
        // Triggers the action by its object name, such as DataIns2 for slot 2, without opening the
        // menu.
        child<QAction>(QString::fromLatin1(item) + QString::number(k))->trigger();
    }
    // The colour a slot shows, or none when hidden.
    QColor shown(int k) const
    {
        PictureBox *box = slot(k);
        // isHidden() looks at the slot's own flag and not at its parents. The invalid QColor
        // returned for a hidden slot equals none of the test colours.
        return box->isHidden() ? QColor() : box->picture().pixelColor(0, 0);
    }
    // Reads the dialog's working list, not the document, with both ends included. Indexes that
    // were never written give empty strings.
    std::vector<QString> working(int from, int to) const
    {
        std::vector<QString> out;
        for (int i = from; i <= to; ++i)
            out.push_back(m_dialog->SraidDataPanel.entry(i));
        return out;
    }

    // Members are destroyed in reverse order, so the dialog goes first, while the window it refers
    // to and the picture files still exist.
    QTemporaryDir m_dir;
    FakeDocumentWindow m_window;
    QStringList m_pictures;
    std::unique_ptr<TFCustMenu> m_dialog;
};

TEST_F(PictureTab, SlideGroupHasFourSlotsArrowsIntervalAndClearAll)
{
    open();
    QWidget *group = child(QStringLiteral("SraidData"));
    EXPECT_FALSE(group->isHidden());
    EXPECT_EQ(static_cast<QGroupBox *>(group)->title(), QStringLiteral("紙芝居モードデータ"));
    for (int k = 1; k <= 4; ++k) {
        QWidget *panel = child(QStringLiteral("Panel%1").arg(k));
        EXPECT_EQ(panel->size(), QSize(73, 73)) << k;
        // The picture leaves a margin of one pixel on each side of its panel: 73 - 2 = 71.
        EXPECT_EQ(slot(k)->geometry(), QRect(1, 1, 71, 71)) << k;
        EXPECT_TRUE(slot(k)->stretch());
        EXPECT_EQ(panel->toolTip(), QStringLiteral("ﾀﾞﾌﾞﾙｸﾘｯｸ！"));
        EXPECT_EQ(slot(k)->toolTip(), QStringLiteral("ﾀﾞﾌﾞﾙｸﾘｯｸ！"));
        EXPECT_EQ(number(k), QString::number(k));
        EXPECT_TRUE(group->rect().contains(panel->geometry())) << k;
        if (k > 1) { // slot 1 at the left, in a row
            // right() is the last pixel inside the neighbour, so a greater x means that the panels
            // do not overlap.
            EXPECT_GT(panel->x(), child(QStringLiteral("Panel%1").arg(k - 1))->geometry().right());
        }
        QStringList items;
        for (QAction *a : child<QMenu>(QStringLiteral("PopupMenu%1").arg(k))->actions())
            items << a->text();
        EXPECT_EQ(items, (QStringList{QStringLiteral("クリア"), QStringLiteral("挿入"), QStringLiteral("削除")}));
    }
    EXPECT_EQ(child<QToolButton>(QStringLiteral("SpeedButton1"))->text(), QStringLiteral("←"));
    EXPECT_EQ(child<QToolButton>(QStringLiteral("SpeedButton2"))->text(), QStringLiteral("→"));
    EXPECT_EQ(child<QLabel>(QStringLiteral("Label4"))->text(), QStringLiteral("ｲﾒｰｼﾞ切替間隔(秒)"));
    EXPECT_EQ(child<QPushButton>(QStringLiteral("KClear"))->text(), QStringLiteral("全ﾃﾞｰﾀｸﾘｱ"));
    for (const char *name : {"SpeedButton1", "SpeedButton2", "Label4", "Timing", "UpDown1", "KClear"})
        EXPECT_TRUE(group->rect().contains(child(QString::fromLatin1(name))->geometry())) << name;
}

TEST_F(PictureTab, RightClickOnASlotOpensItsMenu)
{
    open();
    for (int k = 1; k <= 4; ++k) {
        for (QWidget *target : {static_cast<QWidget *>(slot(k)), child(QStringLiteral("Panel%1").arg(k))}) {
            auto *menu = child<QMenu>(QStringLiteral("PopupMenu%1").arg(k));
            QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), target->mapToGlobal(QPoint(5, 5)));
            // sendEvent() returns only after the handler has run, and the menu is checked straight
            // afterwards. The handler must therefore pop the menu up without waiting for a choice,
            // as exec() would.
            QApplication::sendEvent(target, &event);
            EXPECT_TRUE(menu->isVisible()) << k;
            // Closed again so that the next target has to open the menu by itself.
            menu->hide();
        }
    }
}

TEST_F(PictureTab, AnimationGroupHasItsButtonsAndSample)
{
    m_window.settings.Sraid = false;
    m_window.settings.Motion = true;
    open();
    auto *group = child<QGroupBox>(QStringLiteral("MotionDataPanel"));
    EXPECT_FALSE(group->isHidden());
    EXPECT_EQ(group->title(), QStringLiteral("ランダムモードデータ"));
    EXPECT_EQ(child<QLabel>(QStringLiteral("Label13"))->text(), QStringLiteral("サンプル"));
    EXPECT_EQ(child(QStringLiteral("Panel5"))->size(), QSize(177, 153));
    EXPECT_EQ(child(QStringLiteral("Image5"))->geometry(), QRect(1, 1, 175, 151));
    EXPECT_EQ(child(QStringLiteral("Image6"))->pos(), QPoint(62, 59));
    // No moving picture is set in this document, so the sample falls back to the built-in one and
    // takes its size.
    EXPECT_EQ(child(QStringLiteral("Image6"))->size(), m_window.builtIn[1].size());
    struct Button {
        const char *name;
        const char16_t *text;
    };
    for (const Button &b :
         {Button{"BackPic", u"背景"}, Button{"FrontPic", u"ﾗﾝﾀﾞﾑﾃﾞｰﾀ"}, Button{"RClear", u"ﾃﾞｰﾀｸﾘｱ"}}) {
        auto *button = child<QPushButton>(QString::fromLatin1(b.name));
        EXPECT_EQ(button->text(), QString::fromUtf16(b.text));
        EXPECT_TRUE(group->rect().contains(button->geometry())) << b.name;
    }
    EXPECT_TRUE(group->rect().contains(child(QStringLiteral("Panel5"))->geometry()));
}

TEST_F(PictureTab, PickIntoAnEmptyListGrowsItAndShowsThePictureScaled)
{
    open();
    // The answer has to be queued before the click that opens the chooser. Each opening uses up
    // one answer, and with none left the chooser counts as cancelled.
    m_window.dialogs.answerPicture(m_pictures[0]);
    doubleClick(slot(1));
    EXPECT_EQ(m_window.position, QStringLiteral("1"));
    // A pick grows the list to the entry's index plus one, so entry 1 needs two rows.
    EXPECT_EQ(m_dialog->SraidDataPanel.rowCount(), 2);
    EXPECT_EQ(m_dialog->SraidDataPanel.entry(1), m_pictures[0]);
    EXPECT_FALSE(slot(1)->isHidden());
    const QImage drawn = slot(1)->grab().toImage();
    // The file is 16 by 12. Red in both opposite corners shows that it was stretched over the
    // whole slot without keeping its proportions.
    EXPECT_EQ(drawn.size(), QSize(71, 71));
    EXPECT_EQ(drawn.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(drawn.pixelColor(70, 70), QColor(Qt::red));
    const auto requests = m_window.dialogs.requestsOf(ScriptedDialogService::Request::Kind::Picture);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].filter,
              QStringLiteral("すべてのﾌｧｲﾙ (*.bmp;*.ico;*.emf;*.wmf)|*.bmp;*.ico;*.emf;*.wmf|ﾋﾞｯﾄﾏｯﾌﾟ (*.bmp)|*.bmp|"
                             "ｱｲｺﾝ (*.ico)|*.ico|ｴﾝﾊﾝｽ ﾒﾀﾌｧｲﾙ (*.emf)|*.emf|ﾒﾀﾌｧｲﾙ (*.wmf)|*.wmf"));
    // Confirming stores the working list.
    click("OkButton");
    EXPECT_EQ(m_window.settings.SraidData.rowCount(), 2);
    EXPECT_EQ(m_window.settings.SraidData.entry(1), m_pictures[0]);
}

TEST_F(PictureTab, DoubleClickOnAnEmptySlotsPanelPicksToo)
{
    open();
    // With the picture hidden, the double click lands on the panel itself, which has to lead to
    // the same pick.
    slot(3)->hide();
    m_window.dialogs.answerPicture(m_pictures[2]);
    doubleClick(child(QStringLiteral("Panel3")));
    EXPECT_EQ(m_dialog->SraidDataPanel.entry(3), m_pictures[2]);
    EXPECT_EQ(m_dialog->SraidDataPanel.rowCount(), 4);
    EXPECT_EQ(shown(3), QColor(Qt::blue));
}

TEST_F(PictureTab, SlotTakesTheFocusEnterChoosesDeleteClears)
{
    open();
    QWidget *panel = child(QStringLiteral("Panel2"));
    EXPECT_EQ(panel->focusPolicy(), Qt::StrongFocus);
    panel->setFocus();
    m_window.dialogs.answerPicture(m_pictures[1]);
    QTest::keyClick(panel, Qt::Key_Return);
    EXPECT_EQ(m_dialog->SraidDataPanel.entry(2), m_pictures[1]);
    // isVisibleTo() asks whether the slot would show if the dialog did, so the check does not
    // depend on the dialog being on screen.
    EXPECT_TRUE(slot(2)->isVisibleTo(m_dialog.get()));
    QTest::keyClick(panel, Qt::Key_Delete);
    EXPECT_FALSE(slot(2)->isVisibleTo(m_dialog.get()));
    EXPECT_NE(m_dialog->SraidDataPanel.entry(2), m_pictures[1]);
}

TEST_F(PictureTab, PickForSlotFourAtOffsetSix)
{
    setSlides({m_pictures[0], m_pictures[1]}, 2);
    open();
    for (int i = 0; i < 6; ++i)
        click("SpeedButton2");
    ASSERT_EQ(m_window.offset, QStringLiteral("6"));
    m_window.dialogs.answerPicture(m_pictures[3]);
    doubleClick(slot(4));
    // Slot 4 at offset 6 is entry 10, so the list grows from 2 rows to 11. The entries skipped on
    // the way, 3 to 9, stay empty.
    EXPECT_EQ(m_dialog->SraidDataPanel.rowCount(), 11);
    EXPECT_EQ(m_dialog->SraidDataPanel.entry(10), m_pictures[3]);
    EXPECT_EQ(working(1, 9), (std::vector<QString>{m_pictures[0], m_pictures[1], {}, {}, {}, {}, {}, {}, {}}));
    EXPECT_EQ(shown(4), QColor(Qt::yellow));
}

TEST_F(PictureTab, CancelledChooserOrSlotOutsideOneToFourChangesNothing)
{
    open();
    doubleClick(slot(2)); // no answer: cancelled
    // No slot has the number 5, so the position is set by hand and the handler called directly. It
    // must return before changing the list, even though an answer is waiting.
    m_window.position = QStringLiteral("5");
    m_window.dialogs.answerPicture(m_pictures[0]);
    editor().PickSlotPicture();
    EXPECT_EQ(m_dialog->SraidDataPanel.rowCount(), 1);
    // Entry 1 already holds a line feed in an untouched document, although the row count is 1.
    EXPECT_EQ(working(0, 5), (std::vector<QString>{QStringLiteral("\n"), QStringLiteral("\n"), {}, {}, {}, {}}));
    EXPECT_TRUE(m_window.dialogs.errors().isEmpty());
}

TEST_F(PictureTab, PictureThatFailsToLoadStopsThePickWithTheError)
{
    setSlides({m_pictures[0]}, 1);
    open();
    const QString broken = m_dir.filePath(QStringLiteral("broken.bmp"));
    {
        // The inner block closes the file, so its bytes are on disk before the dialog tries to
        // load it.
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a bitmap");
    }
    m_window.dialogs.answerPicture(broken);
    doubleClick(slot(1));
    EXPECT_EQ(m_window.dialogs.errors(), QStringList{broken + QStringLiteral(" を読み込めません")});
    // The pick grows the list, then loads the picture and only then stores the path. A failed load
    // therefore leaves an added row but the old entry and picture.
    EXPECT_EQ(m_dialog->SraidDataPanel.entry(1), m_pictures[0]); // not stored
    EXPECT_EQ(m_dialog->SraidDataPanel.rowCount(), 2);           // though the list grew
    EXPECT_EQ(shown(1), QColor(Qt::red));                        // the old picture stays
}

TEST_F(PictureTab, ScrollingOnThreeAndBackFour)
{
    setSlides(m_pictures.mid(0, 7), 7);
    open();
    for (int i = 0; i < 3; ++i)
        click("SpeedButton2");
    EXPECT_EQ(m_window.offset, QStringLiteral("3"));
    EXPECT_EQ((QStringList{number(1), number(2), number(3), number(4)}),
              (QStringList{QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7")}));
    EXPECT_EQ((std::vector<QColor>{shown(1), shown(2), shown(3), shown(4)}),
              (std::vector<QColor>{Qt::yellow, Qt::cyan, Qt::magenta, Qt::darkRed}));
    click("SpeedButton2"); // entries 5 to 8: the last is empty
    // Only seven entries were set, so at offset 4 the last slot stands for entry 8 and hides.
    EXPECT_TRUE(slot(4)->isHidden());
    for (int i = 0; i < 4; ++i)
        click("SpeedButton1");
    EXPECT_EQ(m_window.offset, QStringLiteral("0"));
    // At offset 0 a further step back changes nothing: the offset does not go negative and the
    // slots keep their numbers.
    click("SpeedButton1");
    EXPECT_EQ(m_window.offset, QStringLiteral("0"));
    EXPECT_EQ(number(1), QStringLiteral("1"));
    EXPECT_EQ(number(4), QStringLiteral("4"));
    EXPECT_EQ((std::vector<QColor>{shown(1), shown(2), shown(3), shown(4)}),
              (std::vector<QColor>{Qt::red, Qt::green, Qt::blue, Qt::yellow}));
}

TEST_F(PictureTab, ScrollingOntoAnUnloadablePictureStopsAtThatSlot)
{
    setSlides(m_pictures.mid(0, 5), 5);
    open();
    // The picture of entry 3 disappears while the dialog is open.
    ASSERT_TRUE(QFile::remove(m_pictures[2]));
    click("SpeedButton2"); // slot 2 now shows entry 3
    EXPECT_EQ(m_window.dialogs.errors().size(), 1);
    EXPECT_EQ(shown(1), QColor(Qt::green));
    // Slots are refreshed from left to right and the failure at slot 2 ends the round, so slot 3
    // keeps entry 3 from before. The offset is stored after the pictures, which is why it is still
    // 0 although slot 1 has moved on.
    EXPECT_EQ(shown(3), QColor(Qt::blue)); // after the failure: the old picture
    EXPECT_EQ(number(1), QStringLiteral("2"));
    EXPECT_EQ(m_window.offset, QStringLiteral("0")); // the offset was not stored
}

// One menu command on one list. Nothing is scrolled in these cases, so slot is also the entry
// number.
struct ListCase {
    const char *name;
    QStringList before;
    int rowsBefore;
    const char *command;
    int slot;
    QStringList after; // entries 1 to 5
    int rowsAfter;
};

TEST_F(PictureTab, InsertAndDeleteMoveEntries)
{
    const QString A = m_pictures[0], B = m_pictures[1], C = m_pictures[2];
    const QString blank = QStringLiteral(" ");
    // With R rows, insert moves the entries from the slot up to index R one place on and writes a
    // blank. Delete copies each following entry down, up to index R, which itself stays: for A, B,
    // C and R = 3, deleting 1 gives B, C, C. Beyond R nothing moves, yet the count still changes:
    // inserting at 4 with R = 1 writes the blank and gives 2, deleting at 4 with R = 2 gives 1. It
    // never drops below 1.
    const ListCase cases[] = {
        {"insert on 2", {A, B, C, ""}, 4, "DataIns", 2, {A, blank, B, C, ""}, 5},
        {"insert on 1", {A, B}, 2, "DataIns", 1, {blank, A, B, "", ""}, 3},
        {"insert beyond R", {A}, 1, "DataIns", 4, {A, "", "", blank, ""}, 2},
        {"delete on 2", {A, blank, B, C, ""}, 5, "DataDel", 2, {A, B, C, "", ""}, 4},
        {"delete on 1", {A, B, C}, 3, "DataDel", 1, {B, C, C, "", ""}, 2},
        {"delete on 4, R=2", {A, B}, 2, "DataDel", 4, {A, B, "", "", ""}, 1},
        {"delete the only", {A}, 1, "DataDel", 1, {A, "", "", "", ""}, 1},
    };
    for (const ListCase &c : cases) {
        // Assigning a new dialog in open() would build it while the old one still existed. The
        // reset removes the old dialog and its editor first.
        m_dialog.reset();
        setSlides(c.before, c.rowsBefore);
        open();
        // Taken anew in each round, since the list belongs to the dialog just opened.
        PictureList &w = m_dialog->SraidDataPanel;
        menuCommand(c.command, c.slot);
        EXPECT_EQ(w.rowCount(), c.rowsAfter) << c.name;
        QStringList after;
        for (int i = 1; i <= 5; ++i)
            after << w.entry(i);
        EXPECT_EQ(after, c.after) << c.name;
        EXPECT_TRUE(m_window.dialogs.errors().isEmpty()) << c.name;
    }
}

TEST_F(PictureTab, InsertAndDeleteRefreshTheSlots)
{
    setSlides({m_pictures[0], m_pictures[1], m_pictures[2]}, 3);
    open();
    menuCommand("DataIns", 2);
    // The list is now red, blank, green, blue. The blank entry hides slot 2 instead of leaving its
    // old picture there.
    EXPECT_EQ((std::vector<QColor>{shown(1), shown(2), shown(3), shown(4)}),
              (std::vector<QColor>{Qt::red, QColor(), Qt::green, Qt::blue}));
    menuCommand("DataDel", 2);
    // The old last entry stays in its place beyond the content, and slot 4 still shows it.
    EXPECT_EQ(m_dialog->SraidDataPanel.rowCount(), 3);
    EXPECT_EQ((std::vector<QColor>{shown(1), shown(2), shown(3), shown(4)}),
              (std::vector<QColor>{Qt::red, Qt::green, Qt::blue, Qt::blue}));
    // At an offset, the entry is the slot's number.
    click("SpeedButton2");
    menuCommand("DataDel", 1); // entry 2
    // With 3 rows only entry 2 is overwritten, by entry 3. Entry 3 keeps its own copy past the
    // shortened count.
    EXPECT_EQ(working(1, 3), (std::vector<QString>{m_pictures[0], m_pictures[2], m_pictures[2]}));
    EXPECT_EQ(m_dialog->SraidDataPanel.rowCount(), 2);
}

TEST_F(PictureTab, ClearWritesALineFeedForSlotOneAndABlankForTheOthers)
{
    setSlides(m_pictures.mid(0, 5), 5);
    open();
    for (int k = 1; k <= 4; ++k)
        menuCommand("DataClear", k);
    // The fifth entry is out of view and must survive, and clearing leaves the row count alone,
    // unlike deleting.
    EXPECT_EQ(working(1, 5), (std::vector<QString>{QStringLiteral("\n"), QStringLiteral(" "), QStringLiteral(" "),
                                                   QStringLiteral(" "), m_pictures[4]}));
    EXPECT_EQ(m_dialog->SraidDataPanel.rowCount(), 5);
    EXPECT_EQ(m_window.restoredSaverPictures, (QList<int>{1, 2, 3, 4}));
    for (int k = 1; k <= 4; ++k)
        EXPECT_TRUE(slot(k)->isHidden()) << k;
    // At an offset of 1, slot 1 clears entry 2, still with a line feed.
    click("SpeedButton2");
    // Slot 4 plus the offset of 1 is entry 5, which the first round could not reach.
    menuCommand("DataClear", 4);
    EXPECT_EQ(m_dialog->SraidDataPanel.entry(5), QStringLiteral(" "));
    click("OkButton");
    EXPECT_EQ(m_window.settings.SraidData.entry(1), QStringLiteral("\n"));
    EXPECT_EQ(m_window.settings.SraidData.entry(2), QStringLiteral(" "));
}

TEST_F(PictureTab, ClearAllThenCancelLeavesTheDocumentWithOneEntry)
{
    setSlides(m_pictures.mid(0, 3), 3);
    open();
    click("SpeedButton2");
    click("KClear");
    // Clear-all reaches the document at once, without waiting for OkButton, and cuts its list to
    // one row.
    EXPECT_EQ(m_window.settings.SraidData.rowCount(), 1);
    EXPECT_EQ(m_dialog->SraidDataPanel.rowCount(), 1);
    EXPECT_EQ(working(0, 1), (std::vector<QString>{QStringLiteral("\n"), QStringLiteral("\n")}));
    // One restore for the whole list, where clearing the slots singly records one for each.
    EXPECT_EQ(m_window.restoredSaverPictures, QList<int>{1});
    for (int k = 1; k <= 4; ++k)
        EXPECT_TRUE(slot(k)->isHidden()) << k;
    // The scroll offset survives clear-all, so the slots keep their shifted numbers over an empty
    // list.
    EXPECT_EQ(m_window.offset, QStringLiteral("1"));
    EXPECT_EQ(number(1), QStringLiteral("2"));
    click("Button1");
    EXPECT_EQ(m_window.settings.SraidData.rowCount(), 1);
    // Button1 closes without storing the working list. The document keeps the shortened count, but
    // the text of its entry 1 was not touched.
    EXPECT_EQ(m_window.settings.SraidData.entry(1), m_pictures[0]);
}

TEST_F(PictureTab, BackgroundMovingPictureAndTheirClear)
{
    m_window.settings.Sraid = false;
    m_window.settings.Motion = true;
    open();
    PictureBox *background = child<PictureBox>(QStringLiteral("Image5"));
    PictureBox *moving = child<PictureBox>(QStringLiteral("Image6"));
    m_window.dialogs.answerPicture(m_pictures[1]);
    click("BackPic");
    // Entry 1 of the animation list is the background and entry 2 the moving picture.
    EXPECT_EQ(m_dialog->MotionDataP.entry(1), m_pictures[1]);
    EXPECT_FALSE(background->isHidden());
    EXPECT_EQ(background->picture().pixelColor(0, 0), QColor(Qt::green));

    m_window.dialogs.answerPicture(m_pictures[2]);
    click("FrontPic");
    EXPECT_EQ(m_dialog->MotionDataP.entry(2), m_pictures[2]);
    EXPECT_EQ(moving->picture().pixelColor(0, 0), QColor(Qt::blue));
    // The moving sample takes the size of its picture, 16 by 12, instead of stretching it as the
    // slots do.
    EXPECT_EQ(moving->size(), QSize(16, 12));

    // Cancelled choosers change nothing.
    click("BackPic");
    click("FrontPic");
    EXPECT_EQ(m_dialog->MotionDataP.entry(1), m_pictures[1]);
    EXPECT_EQ(m_dialog->MotionDataP.entry(2), m_pictures[2]);
    EXPECT_EQ(moving->picture().pixelColor(0, 0), QColor(Qt::blue));

    click("RClear");
    EXPECT_EQ(m_dialog->MotionDataP.entry(1), QStringLiteral("\n"));
    EXPECT_EQ(m_dialog->MotionDataP.entry(2), QStringLiteral("\n"));
    // The two samples clear differently: the background has nothing to fall back on and hides,
    // while the moving one returns to the built-in picture.
    EXPECT_TRUE(background->isHidden());
    EXPECT_EQ(moving->picture(), m_window.builtIn[1]);

    m_window.dialogs.answerPicture(m_pictures[3]);
    click("BackPic");
    // After a clear, picking has to bring the hidden background back as well as set its picture.
    EXPECT_FALSE(background->isHidden());
    click("OkButton");
    EXPECT_EQ(m_window.settings.MotionDataPanel.entry(1), m_pictures[3]);
    EXPECT_EQ(m_window.settings.MotionDataPanel.entry(2), QStringLiteral("\n"));
}

TEST_F(PictureTab, AnimationPictureThatFailsToLoadIsNotStored)
{
    m_window.settings.Motion = true;
    open();
    const QString missing = m_dir.filePath(QStringLiteral("missing.emf"));
    // Queued twice because the two buttons each use up one answer.
    m_window.dialogs.answerPicture(missing);
    m_window.dialogs.answerPicture(missing);
    click("BackPic");
    click("FrontPic");
    EXPECT_EQ(m_window.dialogs.errors().size(), 2);
    // Loading comes before storing here too, so both entries keep the line feed they had when the
    // dialog opened.
    EXPECT_EQ(m_dialog->MotionDataP.entry(1), QStringLiteral("\n"));
    EXPECT_EQ(m_dialog->MotionDataP.entry(2), QStringLiteral("\n"));
    EXPECT_EQ(child<PictureBox>(QStringLiteral("Image6"))->picture(), m_window.builtIn[1]);
}

TEST_F(PictureTab, MovingSampleDrawsItsLowerLeftColourSeeThrough)
{
    // The lower-left pixel is white, which makes white the key and leaves the single black pixel
    // as the only one drawn.
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::white);
    image.setPixelColor(1, 1, Qt::black);
    PictureBox box;
    box.setAutoSize(true);
    box.setTransparent(true);
    box.setPicture(image);
    EXPECT_EQ(box.size(), QSize(4, 4));
    QImage canvas(4, 4, QImage::Format_ARGB32);
    canvas.fill(Qt::red);
    // Empty flags switch off the default painting of the widget's own background, which would
    // otherwise cover the red that has to show through.
    box.render(&canvas, {}, {}, QWidget::RenderFlags());
    EXPECT_EQ(canvas.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(canvas.pixelColor(1, 1), QColor(Qt::black));
}

} // namespace
