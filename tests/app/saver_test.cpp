/*
 * Drives the idle saver of a real main window by calling its timer handler directly, so tick
 * counts are exact and no time has to pass. Tests choose modes in Settings, often put
 * Saver.IdleCount at 60 so that the next tick brings ShadowMemo up over the editor, and then send
 * keys, pointer movements or input method events. Activity during the tick that showed the panel,
 * at count 61, leaves panel and count alone; after later ticks it hides the panel and sets the
 * count to 0. Settings and counts belong to the window, but the random generator belongs to the
 * process.
 */
#include "mainwindowfixture.h"

#include "app/tquillora.h"
#include "app/tver.h"
#include "platform/base/errors.h"
#include "platform/text/richedit.h"
#include "platform/widgets/picturebox.h"
#include "saver/randomgenerator.h"
#include "saver/saverpanel.h"
#include "support/inputmethod.h"

#include <QApplication>
#include <QCursor>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <vector>

namespace {

// A stand-in for built-in picture k: a 46 × 46 card on black, one colour per picture.
QImage card(int k)
{
    QImage image(46, 46, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    // The white face starts at row 10 - k and is 26 + 2k high: rows 9 to 36 for picture 1, 3 to 42
    // for picture 7. It stays inside the 46 rows, and each picture differs from the others.
    painter.fillRect(6, 10 - k, 34, 26 + 2 * k, Qt::white);
    painter.fillRect(14, 20, 18, 6, QColor::fromHsv(k * 45, 255, 255));
    return image;
}

// Notes when a window is given the pointer's movement to a point (before its widgets get it).
class MovementSeen final : public QObject {
public:
    // Qt drops a filter object when it is destroyed, so this one can live on the stack for a
    // single movement.
    MovementSeen(QWindow *window, QPoint global) : m_global(global) { window->installEventFilter(this); }
    bool arrived = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseMove
            && static_cast<QMouseEvent *>(event)->globalPosition().toPoint() == m_global)
            arrived = true;
        // The base returns false, so the event goes on to the widgets.
        return QObject::eventFilter(watched, event);
    }

private:
    QPoint m_global;
};

// Each helper works on the window that start() made last; a second start() destroys the one before
// it.
class Saver : public MainWindowFixture {
protected:
    TQuillora &start()
    {
        TQuillora &w = createWindow();
        // Pictures count from 1 to 7. They are placed in Image first, because restoreSaverPicture
        // takes the panel's pictures from there.
        for (int k = 1; k <= 7; ++k)
            w.Image[static_cast<size_t>(k)] = card(k);
        for (int k = 1; k <= 7; ++k)
            w.restoreSaverPicture(k);
        // A child counts as visible only inside a shown window; without this, isVisible() on the
        // panel would stay false and tickUntilShown would return 0.
        w.show();
        return w;
    }

    // Ticks the timer handler n times; the number of the first tick at which the panel showed.
    int tickUntilShown(TQuillora &w, int limit)
    {
        // Ticks count from 1, which leaves 0 free to mean that the panel did not show within the
        // limit. The ticks add to whatever IdleCount already holds.
        for (int t = 1; t <= limit; ++t) {
            w.Timer1Timer();
            if (w.ShadowMemo->isVisible())
                return t;
        }
        return 0;
    }

    // Moves the pointer there through the platform, as a user would, and waits until the window
    // has taken the movement in (on a display server it comes back asynchronously): whatever the
    // widgets do with it is done then.
    static void pointTo(QWidget *widget, QPoint pos)
    {
        // The native window exists once the widget has been shown, so call this after start(). A
        // failed ASSERT here ends this helper only, not the test that called it.
        QWindow *window = widget->window()->windowHandle();
        ASSERT_TRUE(window);
        const QPoint global = widget->mapToGlobal(pos);
        ASSERT_NE(QCursor::pos(), global) << "the pointer is there already: no movement would come";
        // The watcher must be in place before the pointer moves, or a movement delivered at once
        // would be missed and the wait would run out.
        MovementSeen seen(window, global);
        QTest::mouseMove(widget, pos);
        ASSERT_TRUE(QTest::qWaitFor([&] { return seen.arrived; }, 30000)) << "the movement never reached the window";
    }

    static QLabel *shownLabel(TQuillora &w)
    {
        QLabel *shown = nullptr;
        // At most one of the three texts may show at a time. Returns null when none does, which
        // the callers treat as a blank tick.
        for (QLabel *label : {w.saverPanel()->Vtime, w.saverPanel()->Vday, w.saverPanel()->Vmessage}) {
            if (label->isVisible()) {
                EXPECT_EQ(shown, nullptr);
                shown = label;
            }
        }
        return shown;
    }
};

} // namespace

TEST_F(Saver, PanelAppearsAtTheSixtyFirstTickAndCoversTheEditor)
{
    TQuillora &w = start();
    w.Settings.SaverOnOff = true;
    w.Settings.SaverTime = QStringLiteral("1");
    // With an idle time of 1, sixty ticks pass without the panel. The limit of 200 lies well
    // beyond, so a late panel gives its own number and not 0.
    EXPECT_EQ(tickUntilShown(w, 200), 61);
    EXPECT_EQ(w.Saver.IdleCount, 61);
    EXPECT_EQ(w.ShadowMemo->geometry(), w.Memo1->geometry());
    EXPECT_EQ(w.Saver.PanelWidth, w.ShadowMemo->width());
    EXPECT_EQ(w.Saver.PanelHeight, w.ShadowMemo->height());
    // The panel is above the editor: the editor's middle is covered.
    EXPECT_EQ(w.childAt(w.ShadowMemo->mapTo(&w, QPoint(3, w.ShadowMemo->height() / 2))), w.ShadowMemo);
    EXPECT_TRUE(m_dialogs.errors().isEmpty());
}

TEST_F(Saver, NoIdleTimeOrNoModeLeavesTheCountAlone)
{
    TQuillora &w = start();
    w.Settings.SaverOnOff = true;
    for (const char *text : {"0", "", "abc"}) {
        w.Settings.SaverTime = QString::fromLatin1(text);
        // Starting from 5 and not from 0 tells a count left alone from one that was reset.
        w.Saver.IdleCount = 5;
        EXPECT_EQ(tickUntilShown(w, 100), 0) << text;
        EXPECT_EQ(w.Saver.IdleCount, 5) << text;
    }
    w.Settings.SaverTime = QStringLiteral("1");
    w.Settings.SaverOnOff = false;
    EXPECT_EQ(tickUntilShown(w, 100), 0);
    EXPECT_EQ(w.Saver.IdleCount, 5);
    w.Settings.Sraid = true;
    // The slide show alone is mode enough to bring the panel up, and 5 + 56 gives the same 61.
    EXPECT_EQ(tickUntilShown(w, 100), 56); // counting resumes from 5
}

TEST_F(Saver, AKeyOnTheTickThatShowedThePanelLeavesItAndOneTickLaterRemovesIt)
{
    TQuillora &w = start();
    w.Settings.SaverOnOff = true;
    // SaverTime is not set here, so the settings of a fresh window must also give 61 ticks.
    ASSERT_EQ(tickUntilShown(w, 100), 61);
    QTest::keyClick(w.Memo1, Qt::Key_A);
    EXPECT_TRUE(w.ShadowMemo->isVisible());
    EXPECT_EQ(w.Saver.IdleCount, 61);
    // The count is now 62, past the tick that showed the panel, so the next key ends the saver.
    w.Timer1Timer();
    QTest::keyClick(w.Memo1, Qt::Key_B);
    EXPECT_FALSE(w.ShadowMemo->isVisible());
    EXPECT_EQ(w.Saver.IdleCount, 0);
    // The keys went to the document all the same.
    EXPECT_EQ(w.Memo1->toPlainText(), QStringLiteral("ab"));
}

TEST_F(Saver, EveryKeyIncludingALoneModifierIsActivity)
{
    TQuillora &w = start();
    w.Settings.SaverOnOff = true;
    for (Qt::Key key :
         {Qt::Key_Shift, Qt::Key_Control, Qt::Key_Alt, Qt::Key_Meta, Qt::Key_F5, Qt::Key_Left, Qt::Key_Escape}) {
        // 100 is well past 61, where activity would leave the panel alone. The panel is shown by
        // hand, so no tick is needed for each key.
        w.Saver.IdleCount = 100;
        w.Saver.SlideTick = 3;
        w.ShadowMemo->show();
        QTest::keyPress(w.Memo1, key);
        QTest::keyRelease(w.Memo1, key);
        EXPECT_EQ(w.Saver.IdleCount, 0) << key;
        EXPECT_EQ(w.Saver.SlideTick, 0) << key;
        EXPECT_FALSE(w.ShadowMemo->isVisible()) << key;
    }
    // Before the threshold a key only restarts the count.
    w.Saver.IdleCount = 30;
    QTest::keyClick(w.Memo1, Qt::Key_Shift);
    EXPECT_EQ(w.Saver.IdleCount, 0);
    EXPECT_FALSE(w.ShadowMemo->isVisible());
}

TEST_F(Saver, MovementOverThePanelOrItsTwoPicturesEndsTheSaverButNotOverTheOtherParts)
{
    TQuillora &w = start();
    w.Settings.SaverOnOff = true;
    ASSERT_EQ(tickUntilShown(w, 100), 61);
    SaverPanel &panel = *w.saverPanel();
    struct Case {
        QWidget *part;
        bool ends;
    };
    // Of the parts, only pictures 1 and 2 end the saver; the three texts and pictures 3 to 7 must
    // let movement over them pass without effect.
    std::vector<Case> cases = {{panel.Vtime, false}, {panel.Vday, false},  {panel.Vmessage, false},
                               {panel.img(1), true}, {panel.img(2), true}, {w.ShadowMemo, true}};
    for (int k = 3; k <= 7; ++k)
        cases.push_back({panel.img(k), false});
    for (const Case &c : cases) {
        w.ShadowMemo->show();
        // With every part hidden, the one shown below is alone at its point, and for the panel's
        // own case nothing covers (5, 5).
        panel.hideParts();
        w.Saver.IdleCount = 100;
        QPoint at(5, 5);
        if (c.part != w.ShadowMemo) {
            // A label needs text and a size to match, or it might have no area to point at.
            if (auto *label = qobject_cast<QLabel *>(c.part)) {
                label->setText(QStringLiteral("12 時 00 分"));
                label->adjustSize();
            }
            c.part->move(60, 40);
            c.part->show();
            c.part->raise();
            at = c.part->geometry().center();
        }
        // Guards the case itself: the part under the point must be the one the event is sent to.
        ASSERT_EQ(w.ShadowMemo->childAt(at), c.part == w.ShadowMemo ? nullptr : c.part)
            << c.part->objectName().toStdString();
        // Without a button Qt delivers movement only to widgets that track the mouse; with one
        // held it comes regardless. Both ways must give the same result.
        for (Qt::MouseButtons held : {Qt::MouseButtons(), Qt::MouseButtons(Qt::LeftButton)}) {
            w.ShadowMemo->show();
            w.Saver.IdleCount = 100;
            // The event carries the point in the part's own coordinates and on the screen, as a
            // real one does.
            QMouseEvent move(QEvent::MouseMove, c.part->mapFrom(w.ShadowMemo, at), w.ShadowMemo->mapToGlobal(at),
                             Qt::NoButton, held, Qt::NoModifier);
            QApplication::sendEvent(c.part, &move);
            EXPECT_EQ(w.ShadowMemo->isVisible(), !c.ends) << c.part->objectName().toStdString() << " buttons " << held;
            EXPECT_EQ(w.Saver.IdleCount, c.ends ? 0 : 100) << c.part->objectName().toStdString();
        }
        c.part->raise();
    }
}

TEST_F(Saver, PointerOverTheTimeLeavesTheLogoAndOverTheCardEndsIt)
{
    TQuillora &w = start();
    w.Settings.SaverOnOff = true;
    ASSERT_EQ(tickUntilShown(w, 100), 61);
    w.Timer1Timer(); // frame 1 was shown at 61; now frame 2; the threshold tick is over
    // Sets the turning card back so that the next tick shows picture 1, one of the two that react
    // to the pointer.
    w.Saver.LogoFrame = 1;
    w.Timer1Timer(); // the card Img1 in the middle
    SaverPanel &panel = *w.saverPanel();
    ASSERT_TRUE(panel.img(1)->isVisible());
    ASSERT_TRUE(panel.Vtime->isVisible());
    // 61 and two more ticks make 63; movement over the time must leave that number as it is.
    const int idle = w.Saver.IdleCount;
    pointTo(panel.Vtime, QPoint(3, 3));
    // A second, different point, since pointTo needs a real change of position to get a movement.
    pointTo(panel.Vtime, QPoint(6, 4));
    EXPECT_TRUE(w.ShadowMemo->isVisible());
    EXPECT_EQ(w.Saver.IdleCount, idle);
    pointTo(panel.img(1), QPoint(20, 20));
    EXPECT_FALSE(w.ShadowMemo->isVisible());
    EXPECT_EQ(w.Saver.IdleCount, 0);
}

TEST_F(Saver, MovementOnTheTickThatShowedThePanelLeavesIt)
{
    TQuillora &w = start();
    w.Settings.Motion = true;
    ASSERT_EQ(tickUntilShown(w, 100), 61);
    // The count is still 61, so neither of these two movements may end the saver.
    pointTo(w.ShadowMemo, QPoint(300, 200));
    pointTo(w.ShadowMemo, QPoint(310, 205));
    EXPECT_TRUE(w.ShadowMemo->isVisible());
    w.Timer1Timer();
    // One tick later the count is 62 and the same kind of movement ends it.
    pointTo(w.ShadowMemo, QPoint(320, 210));
    EXPECT_FALSE(w.ShadowMemo->isVisible());
    EXPECT_EQ(w.Saver.IdleCount, 0);
}

TEST_F(Saver, IdleCountSurvivesADialogAndThePanelComesBackAtTheNextTick)
{
    TQuillora &w = start();
    w.Settings.SaverOnOff = true;
    ASSERT_EQ(tickUntilShown(w, 100), 61);
    for (int t = 0; t < 9; ++t)
        w.Timer1Timer();
    // About1Click does not return until its box closes, so the key that closes it is queued
    // beforehand and runs in the box's own event loop.
    QTimer::singleShot(0, [] {
        if (auto *box = qobject_cast<TVer *>(QApplication::activeModalWidget()))
            QTest::keyClick(box, Qt::Key_Escape);
    });
    w.About1Click();
    // 61 + 9 ticks: opening and closing the box hides the panel but is not counted as activity in
    // the editor.
    EXPECT_EQ(w.Saver.IdleCount, 70);
    EXPECT_FALSE(w.ShadowMemo->isVisible());
    EXPECT_TRUE(w.Timer1->isActive());
    w.Timer1Timer();
    EXPECT_TRUE(w.ShadowMemo->isVisible());
    EXPECT_EQ(w.Saver.IdleCount, 71);
}

TEST_F(Saver, ClockAndDatePassesCycleTheColours)
{
    TQuillora &w = start();
    w.resize(200, 150); // a narrow panel: short passes
    // Lets pending resize and layout events through before the first tick sizes the panel to the
    // editor.
    QApplication::processEvents();
    w.Settings.SaverOnOff = w.Settings.SaverTimeMode = w.Settings.SaverDateMode = true;
    // The first tick makes 61, so it already shows the panel and the first text.
    w.Saver.IdleCount = 60;
    std::vector<std::pair<QString, QColor>> passes;
    for (int t = 0; t < 2000 && passes.size() < 6; ++t) {
        w.Timer1Timer();
        QLabel *label = shownLabel(w);
        ASSERT_TRUE(label) << "tick " << t << " shows no text";
        const QColor color = label->palette().color(QPalette::WindowText);
        // A pass is a run of ticks with the same label, noted once with its colour. Any later tick
        // of that run must keep the colour.
        if (passes.empty() || passes.back().first != label->objectName())
            passes.emplace_back(label->objectName(), color);
        else
            ASSERT_EQ(passes.back().second, color) << t;
    }
    const std::vector<std::pair<QString, QColor>> expected = {
        {QStringLiteral("Vtime"), QColor(255, 0, 0)},   {QStringLiteral("Vday"), QColor(0, 255, 0)},
        {QStringLiteral("Vtime"), QColor(255, 255, 0)}, {QStringLiteral("Vday"), QColor(0, 255, 255)},
        {QStringLiteral("Vtime"), QColor(128, 128, 0)}, {QStringLiteral("Vday"), QColor(255, 0, 0)}};
    // Five colours are shared by two alternating labels, so the sixth pass is red again but on the
    // date, where the first was on the time.
    EXPECT_EQ(passes, expected);
}

TEST_F(Saver, DateAloneLeavesOneBlankTickBetweenPasses)
{
    TQuillora &w = start();
    w.resize(200, 150);
    QApplication::processEvents();
    w.Settings.SaverOnOff = w.Settings.SaverDateMode = true;
    w.Saver.IdleCount = 60;
    std::vector<int> blanks;
    for (int t = 0; t < 400; ++t) {
        w.Timer1Timer();
        QLabel *label = shownLabel(w);
        if (!label) {
            blanks.push_back(t);
            continue;
        }
        EXPECT_EQ(label, w.saverPanel()->Vday);
        // True only on the tick right after a blank one, where the date must start at the right
        // edge again.
        if (!blanks.empty() && blanks.back() == t - 1) {
            EXPECT_EQ(label->x(), w.ShadowMemo->width() - 10) << "after the blank tick the date goes on from the right";
        }
    }
    // Two blank ticks are the least that measure one pass. All later gaps must equal the first.
    ASSERT_GE(blanks.size(), 2u);
    const int pass = blanks[1] - blanks[0];
    for (size_t i = 1; i < blanks.size(); ++i)
        EXPECT_EQ(blanks[i] - blanks[i - 1], pass);
}

TEST_F(Saver, MottoAlonePassesWithoutABlankTick)
{
    TQuillora &w = start();
    w.resize(200, 150);
    QApplication::processEvents();
    w.Settings.SaverOnOff = w.Settings.SaverWordMode = true;
    w.Settings.SaverWordFont = QStringLiteral("abc"); // no size: the label keeps its own, no error box
    w.Saver.IdleCount = 60;
    int restarts = 0;
    for (int t = 0; t < 300; ++t) {
        w.Timer1Timer();
        // A tick without text gives null here, so a single blank one fails the test.
        ASSERT_EQ(shownLabel(w), w.saverPanel()->Vmessage) << t;
        // 5 pixels in from the right edge is where a pass begins, so this counts passes by their
        // first tick.
        if (w.saverPanel()->Vmessage->x() == w.ShadowMemo->width() - 5)
            ++restarts;
    }
    EXPECT_GE(restarts, 2);
    EXPECT_EQ(w.saverPanel()->Vmessage->font().pixelSize(), 13);
    EXPECT_TRUE(m_dialogs.errors().isEmpty());
}

TEST_F(Saver, MarqueeResumesWhereItStoppedWhenTheSaverReturns)
{
    TQuillora &w = start();
    w.Settings.SaverOnOff = w.Settings.SaverTimeMode = true;
    w.Saver.IdleCount = 60;
    for (int t = 0; t < 20; ++t)
        w.Timer1Timer();
    // By now the count is 80, so the key below ends the saver rather than falling on the tick that
    // showed it.
    const int x = w.saverPanel()->Vtime->x();
    QTest::keyClick(w.Memo1, Qt::Key_Shift);
    EXPECT_FALSE(w.ShadowMemo->isVisible());
    w.Saver.IdleCount = 60;
    w.Timer1Timer();
    // The saver's return continues from the old place with one ordinary step of 5 pixels, not from
    // the right edge.
    EXPECT_EQ(w.saverPanel()->Vtime->x(), x - 5);
}

TEST_F(Saver, LogoShowsTheTurningCardWithDateAndTime)
{
    TQuillora &w = start();
    w.Settings.SaverOnOff = true;
    w.Saver.IdleCount = 60;
    SaverPanel &panel = *w.saverPanel();
    std::vector<int> frames;
    for (int t = 0; t < 12; ++t) {
        w.Timer1Timer();
        m_clock.advanceSeconds(1);
        // Every visible picture is noted, so two in one tick or none at all would spoil the
        // sequence checked at the end.
        for (int k = 1; k <= 7; ++k) {
            if (panel.img(k)->isVisible()) {
                frames.push_back(k);
                const QRect r = panel.img(k)->geometry();
                // The cards are 46 pixels square, so 23 to the left of and above the middle
                // centres them.
                EXPECT_EQ(r.topLeft(), QPoint(w.ShadowMemo->width() / 2 - 23, w.ShadowMemo->height() / 2 - 23));
            }
        }
        EXPECT_EQ(panel.Vday->pos(), QPoint(0, 0));
        // QRect::bottom() is the last row inside the rectangle, so height - 1 means flush with the
        // lower edge.
        EXPECT_EQ(panel.Vtime->geometry().bottom(), w.ShadowMemo->height() - 1);
        EXPECT_GT(panel.Vtime->x(), w.ShadowMemo->width() / 2);
    }
    EXPECT_EQ(frames, (std::vector<int>{1, 2, 3, 4, 3, 2, 1, 5, 6, 7, 6, 5}));
    // The clock moves on after each tick, so the twelfth tick sees eleven seconds added: 7 + 11 =
    // 18.
    EXPECT_EQ(panel.Vtime->text(), QStringLiteral(" 9 時 05 分 18 秒"));
}

TEST_F(Saver, AllModesRunInOrderWithinOneTick)
{
    TQuillora &w = start();
    // Each mode leaves its own trace below: the time label for the clock, picture 2 for the
    // animation, picture 1 for the slide show.
    w.Settings.SaverOnOff = w.Settings.SaverTimeMode = w.Settings.Motion = w.Settings.Sraid = true;
    w.Saver.IdleCount = 60;
    w.Timer1Timer();
    SaverPanel &panel = *w.saverPanel();
    EXPECT_TRUE(panel.Vtime->isVisible());
    EXPECT_TRUE(panel.img(2)->isVisible());
    EXPECT_TRUE(panel.img(1)->isVisible()); // the slide show runs last and shows the background
    EXPECT_TRUE(panel.img(1)->fillsParent());
    EXPECT_EQ(w.Saver.SlideRow, 1); // one entry: loaded (empty) and wrapped
    EXPECT_EQ(w.Saver.SlideTick, 1);
}

TEST_F(Saver, SlideShowReadsThroughThePictureLoader)
{
    TQuillora &w = start();
    QStringList reads;
    // Stands in for reading files: it notes the path and returns a plain red picture, so a.bmp
    // need not exist.
    w.PictureLoader = [&reads](const QString &path, bool) {
        reads << path;
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::red);
        return image;
    };
    w.Settings.Sraid = true;
    w.Settings.SraidData.setEntry(1, tempPath(QStringLiteral("a.bmp")));
    w.Saver.IdleCount = 60;
    w.Timer1Timer();
    // One tick must read the picture exactly once.
    EXPECT_EQ(reads, QStringList{tempPath(QStringLiteral("a.bmp"))});
    EXPECT_EQ(w.saverPanel()->img(1)->geometry(), w.ShadowMemo->rect());
    // Grabbing the panel shows that the picture is really painted, which the geometry alone would
    // not.
    EXPECT_EQ(w.ShadowMemo->grab().toImage().pixel(w.ShadowMemo->rect().center()), qRgb(255, 0, 0));
}

TEST_F(Saver, WithoutAWiredLoaderPicturesFailQuietly)
{
    TQuillora &w = start();
    // Called directly, the loader throws; the tick below has to swallow the same error.
    EXPECT_THROW(w.PictureLoader(QStringLiteral("x.bmp"), false), AppError);
    w.Settings.Motion = true;
    w.Settings.MotionDataPanel.setEntry(2, tempPath(QStringLiteral("front.bmp")));
    w.Saver.IdleCount = 60;
    w.Timer1Timer();
    // The entry that failed loses its path and keeps only a line break, and no error box appears.
    EXPECT_EQ(w.Settings.MotionDataPanel.entry(2), QStringLiteral("\n"));
    EXPECT_TRUE(m_dialogs.errors().isEmpty());
}

TEST_F(Saver, FirstAnimationTickAfterStartUpMovesByTheGeneratorsFirstDraws)
{
    struct Case {
        int second;
        QPoint step;
    };
    // The clock's second decides the first step. Second 7 takes picture 2 from (40, 16) to (49,
    // 13), second 0 to (30, 6).
    for (const Case &c : {Case{7, QPoint(9, -3)}, Case{0, QPoint(-10, -10)}}) {
        TQuillora &w = start();
        // The generator is shared by the whole process, so draws made by earlier tests or the
        // earlier case would change the step.
        RandomGenerator::process() = RandomGenerator(); // as a process starts
        m_clock.set(QDateTime(QDate(2026, 12, 16), QTime(9, 5, c.second)));
        w.Settings.Motion = true;
        w.Saver.IdleCount = 60;
        w.Timer1Timer();
        EXPECT_EQ(w.saverPanel()->img(2)->pos(), QPoint(40, 16) + c.step) << c.second;
    }
}

TEST_F(Saver, RestoreGivesTheSaverPictureItsBuiltInPicture)
{
    TQuillora &w = start();
    // Blanks the picture first, so the comparison can pass only if the restore puts it back.
    w.saverPanel()->img(3)->setPicture(QImage());
    w.restoreSaverPicture(3);
    EXPECT_EQ(w.saverPanel()->img(3)->picture(), card(3));
    w.restoreSaverPicture(0); // out of range: nothing
    w.restoreSaverPicture(8);
}

TEST_F(Saver, TypingThroughAnInputMethodKeepsTheSaverAway)
{
    TQuillora &w = start();
    w.Settings.SaverOnOff = true;
    w.Settings.SaverTime = QStringLiteral("1");
    // Every few ticks a key the input method takes: composing, converting, committing.
    const QStringList steps = {QStringLiteral("n"), QStringLiteral("に"), QStringLiteral("にh"), QStringLiteral("にほ"),
                               QStringLiteral("日本")};
    for (int tick = 1; tick <= 300; ++tick) {
        w.Timer1Timer();
        ASSERT_FALSE(w.ShadowMemo->isVisible()) << "tick " << tick;
        if (tick % 5 == 0) {
            // With five steps this runs 1, 2, 3, 4, 5, 0 and round again: tick 5 composes the
            // second step, tick 25 gives 5 and commits, tick 30 starts over with the first.
            const int step = (tick / 5) % (steps.size() + 1);
            if (step < steps.size())
                inputmethod::compose(w.Memo1, steps.at(step));
            else
                inputmethod::commit(w.Memo1, QStringLiteral("日本"));
            // A key every five ticks keeps the count far below 61, even while nothing has been
            // committed yet.
            EXPECT_EQ(w.Saver.IdleCount, 0) << "tick " << tick;
        }
    }
    EXPECT_TRUE(w.Memo1->toPlainText().startsWith(QStringLiteral("日本日本")));
}

TEST_F(Saver, EachKindOfInputMethodKeyIsActivityAndNothingElseIs)
{
    TQuillora &w = start();
    w.Settings.SaverOnOff = true;
    // The cases run in order on one editor and build on each other: a change needs the composition
    // begun before it, and the empty update needs the cancelled one.
    struct Case {
        const char *what;
        std::function<void()> send;
        bool activity;
    } cases[] = {
        {"a composition begun", [&w] { inputmethod::compose(w.Memo1, QStringLiteral("k")); }, true},
        {"a composition changed", [&w] { inputmethod::compose(w.Memo1, QStringLiteral("か")); }, true},
        {"the same composition, its segment moved", [&w] { inputmethod::compose(w.Memo1, QStringLiteral("か")); },
         true},
        {"a composition cancelled", [&w] { inputmethod::compose(w.Memo1, QString()); }, true},
        {"an empty update with nothing composed (a focus change)", [&w] { inputmethod::compose(w.Memo1, QString()); },
         false},
        {"a commit", [&w] { inputmethod::commit(w.Memo1, QStringLiteral("日")); }, true},
        {"a replacement of text around the caret",
         [&w] {
             QInputMethodEvent event;
             // Replaces the one character before the caret with nothing, so it removes what the
             // commit before it put in.
             event.setCommitString(QString(), -1, 1);
             QCoreApplication::sendEvent(w.Memo1, &event);
         },
         true},
    };
    for (const Case &c : cases) {
        // Past 61, so activity is not spared, and with SlideTick at 3 a reset of either count
        // shows.
        w.Saver.IdleCount = 100;
        w.Saver.SlideTick = 3;
        w.ShadowMemo->show();
        c.send();
        EXPECT_EQ(w.Saver.IdleCount, c.activity ? 0 : 100) << c.what;
        EXPECT_EQ(w.Saver.SlideTick, c.activity ? 0 : 3) << c.what;
        EXPECT_EQ(w.ShadowMemo->isVisible(), !c.activity) << c.what;
    }
}

TEST_F(Saver, TheSaverTakesAnOpenCompositionsWindowsAwayAndKeepsItsText)
{
    TQuillora &w = start();
    w.Settings.SaverOnOff = true;
    w.Memo1->setFocus();
    inputmethod::compose(w.Memo1, QStringLiteral("かんじ"));
    // Composing set the count to 0, so the full 61 ticks are needed from here.
    ASSERT_EQ(tickUntilShown(w, 100), 61);
    // Committed: the input method closes its candidate windows, and the text stays.
    EXPECT_FALSE(w.Memo1->composing());
    // The unfinished text is committed as it stands, neither dropped nor converted.
    EXPECT_EQ(w.Memo1->toPlainText(), QStringLiteral("かんじ"));
    EXPECT_TRUE(w.ShadowMemo->isVisible()) << "the program's own commit is no key of the user's";
}

TEST_F(Saver, AnInputMethodCommittingTheCompositionAgainOnResetDoesNotDoubleIt)
{
    TQuillora &w = start();
    w.Settings.SaverOnOff = true;
    w.Memo1->setFocus();
    inputmethod::compose(w.Memo1, QStringLiteral("かんじ"));
    ASSERT_EQ(tickUntilShown(w, 100), 61);
    // Mozc under ibus commits its composition once more when told to forget it.
    inputmethod::commit(w.Memo1, QStringLiteral("かんじ"));
    // The repeated commit adds nothing, because the saver has already put this text in the
    // document.
    EXPECT_EQ(w.Memo1->toPlainText(), QStringLiteral("かんじ"));
    EXPECT_TRUE(w.ShadowMemo->isVisible());
    // The same word typed again is the user's.
    inputmethod::compose(w.Memo1, QStringLiteral("かんじ"));
    // A new composition came first, so this commit counts although its text equals the one dropped
    // above.
    inputmethod::commit(w.Memo1, QStringLiteral("かんじ"));
    EXPECT_EQ(w.Memo1->toPlainText(), QStringLiteral("かんじかんじ"));
}

TEST_F(Saver, AKeyThroughTheInputMethodEndsTheSaverAndTheCompositionGoesOn)
{
    TQuillora &w = start();
    w.Settings.SaverOnOff = true;
    QTest::keyClicks(w.Memo1, QStringLiteral("ab"));
    // Typing set the count to 0. No composition is open yet, so showing the panel has nothing to
    // commit.
    ASSERT_EQ(tickUntilShown(w, 100), 61);
    // On the very tick that showed the panel a key leaves it, as a key press does.
    inputmethod::compose(w.Memo1, QStringLiteral("k"));
    EXPECT_TRUE(w.ShadowMemo->isVisible());
    // This tick must leave the open composition alone. If it committed the text as the showing
    // tick does, the document would end as abk漢.
    w.Timer1Timer();
    inputmethod::compose(w.Memo1, QStringLiteral("か"));
    EXPECT_FALSE(w.ShadowMemo->isVisible());
    EXPECT_EQ(w.Saver.IdleCount, 0);
    // Nothing composed under the panel is lost or altered.
    EXPECT_TRUE(w.Memo1->composing());
    inputmethod::compose(w.Memo1, QStringLiteral("かん"));
    inputmethod::commit(w.Memo1, QStringLiteral("漢"));
    // Only the final commit reaches the text; the stages before it were replaced one by one.
    EXPECT_EQ(w.Memo1->toPlainText(), QStringLiteral("ab漢"));
    EXPECT_FALSE(w.Memo1->composing());
}
