/*
 * Runs the display steps of SaverPanel one tick at a time on a 427 × 253 widget and checks what is
 * then visible, where it stands and which files were read. The fixture hands the panel pointers to
 * its own state, settings, clock and random generator, with callbacks for pictures, so a test
 * builds a situation by changing those members and calling tick(). Loads are logged before they
 * can fail, so disk access can be counted as well as results. Pictures are recognised by the
 * colour of their centre pixel, and tests of random moves rely on a generator that has not been
 * used yet.
 */
#include "platform/base/clock.h"
#include "platform/base/errors.h"
#include "platform/widgets/picturebox.h"
#include "saver/randomgenerator.h"
#include "saver/saverpanel.h"
#include "settings/documentsettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A 46 × 46 picture on a black ground with a square of one colour, standing for built-in picture k.
QImage builtIn(int k)
{
    QImage image(46, 46, QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so the ground must be filled before whole pictures can
    // be compared.
    image.fill(Qt::black);
    // Pictures 1 to 7 get hues 40 to 280, all different and below the limit of 359. The square
    // covers pixels 8 to 37 both ways, so centre() at 23 falls inside it. The painter is a
    // temporary and ends with this statement, before the image is returned.
    QPainter(&image).fillRect(8, 8, 30, 30, QColor::fromHsv(k * 40, 255, 255));
    return image;
}

// The colour that identifies a picture: its centre pixel.
QRgb centre(const QImage &image)
{
    // 0 cannot be mistaken for a colour of these pictures: an RGB32 pixel is reported with alpha
    // 255, so even black is 0xff000000.
    return image.isNull() ? 0 : image.pixel(image.width() / 2, image.height() / 2);
}

// SaverPanel works on the addresses of these members, so a test can change settings, state or
// clock between two ticks and the next step sees the change. Replacing the generator by assignment
// keeps its address valid.
class Panel : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_state.TicksPerMinute = 60;
        InitSaverState(m_state);
        m_panel.resize(427, 253);
        // Without this, isVisible() would be false for every label and picture, because a child of
        // a hidden widget never counts as visible.
        m_panel.show();
        SaverServices services;
        services.state = &m_state;
        services.settings = &m_settings;
        services.clock = &m_clock;
        services.random = &m_random;
        services.builtInPicture = [](int k) { return builtIn(k); };
        services.loadPicture = [this](const QString &path, bool transparent) {
            // Logged before the checks below, so a load that fails is counted too.
            m_reads << path;
            m_transparent << transparent;
            const QString ext = QFileInfo(path).suffix().toLower();
            QImage image(path);
            // Only the suffix bmp is accepted, in either case. A null image stands for a missing
            // or damaged file; both end in the exception that the panel has to handle.
            if (ext != QLatin1String("bmp") || image.isNull())
                throw AppError(QStringLiteral("cannot read ") + path);
            return image;
        };
        m_saver = new SaverPanel(&m_panel, services);
        // The state carries the panel size as numbers of its own, so they are copied from the
        // widget after its resize.
        m_state.PanelWidth = m_panel.width();
        m_state.PanelHeight = m_panel.height();
    }

    // A bitmap of one colour; with a keyed corner its lower-left pixel is black, so that drawn
    // transparently only that pixel's colour disappears.
    QString picture(const QString &name, QColor color, QSize size = QSize(40, 30), bool keyedCorner = false)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(color);
        if (keyedCorner)
            image.setPixel(0, size.height() - 1, qRgb(0, 0, 0));
        const QString path = m_dir.filePath(name);
        // The format is given explicitly: a name such as c.png still gets bitmap content, so only
        // its suffix can make the loader refuse it.
        EXPECT_TRUE(image.save(path, "BMP"));
        return path;
    }

    // One tick as the main window runs it for a display step.
    void tick(void (SaverPanel::*step)())
    {
        // Everything is hidden first, so what is visible afterwards was shown by this step and is
        // not left over from the one before.
        m_saver->hideParts();
        (m_saver->*step)();
    }

    PictureBox *img(int k) const { return m_saver->img(k); }
    // 0 means that the slide picture is hidden, which differs from any colour a visible one can
    // have.
    QRgb shownSlide() const { return img(1)->isVisible() ? centre(img(1)->picture()) : 0; }

    QTemporaryDir m_dir;
    QWidget m_panel;
    SaverState m_state;
    DocumentSettings m_settings;
    // The date and time texts expected below show where it starts: 16 December 2026, 09:05.
    FixedClock m_clock;
    RandomGenerator m_random;
    SaverPanel *m_saver = nullptr;
    // Paths in the order in which they were asked for, one entry per attempt; m_transparent runs
    // parallel to it.
    QStringList m_reads;
    QList<bool> m_transparent;
};

// Neither colour is that of builtIn(1), whose hue is 40, so a loaded slide and the fallback card
// can be told apart.
const QRgb kA = qRgb(255, 0, 0);
const QRgb kB = qRgb(0, 0, 255);

} // namespace

TEST_F(Panel, CreatesTheLabelsAndPicturesOfThePanel)
{
    struct Label {
        const char *name;
        int pixels;
        QColor color;
        bool black;
    };
    const Label labels[] = {{"Vtime", 12, QColor(0, 255, 255), false},
                            {"Vday", 12, QColor(0, 255, 0), true},
                            {"Vmessage", 13, QColor(255, 0, 255), true}};
    for (const Label &l : labels) {
        // Found by object name among the children of the panel widget, so the names are part of
        // what is tested.
        auto *label = m_panel.findChild<QLabel *>(QString::fromLatin1(l.name));
        ASSERT_TRUE(label) << l.name;
        EXPECT_EQ(label->font().family(), QStringLiteral("ＭＳ Ｐゴシック"));
        EXPECT_EQ(label->font().pixelSize(), l.pixels);
        EXPECT_EQ(label->palette().color(QPalette::WindowText), l.color) << l.name;
        EXPECT_EQ(label->autoFillBackground(), l.black) << l.name;
    }
    for (int k = 1; k <= 7; ++k) {
        auto *box = m_panel.findChild<PictureBox *>(QStringLiteral("Img%1").arg(k));
        // img(k) and the object name Imgk must lead to the same box; k counts from 1.
        ASSERT_EQ(box, img(k));
        EXPECT_EQ(box->picture(), builtIn(k));
        EXPECT_EQ(box->size(), QSize(46, 46));
        // Picture 1 serves as the background: opaque and stretched. Pictures 2 to 7 are drawn
        // transparently at their own size.
        EXPECT_EQ(box->transparent(), k != 1);
        EXPECT_EQ(box->stretch(), k == 1);
        EXPECT_FALSE(box->fillsParent());
    }
    // The moving picture starts here; the animation tests calculate their first positions from
    // (40, 16).
    EXPECT_EQ(img(2)->pos(), QPoint(40, 16));
    EXPECT_TRUE(img(2)->isHidden());
}

TEST_F(Panel, MarqueeSizesTheLabelAndKeepsItForAFieldThatIsNoSize)
{
    m_settings.SaverTimeFont = QStringLiteral("20");
    tick(&SaverPanel::ClockStep);
    EXPECT_EQ(m_saver->Vtime->font().pointSize(), 20);
    // The hour is padded with a blank to two places, the minute with a zero.
    EXPECT_EQ(m_saver->Vtime->text(), QStringLiteral(" 9 時 05 分"));
    EXPECT_EQ(m_saver->Vtime->size(), m_saver->Vtime->sizeHint());
    const QSize wide = m_saver->Vtime->size();
    // Text that is no number must leave the font of the previous step alone, so the 20 points set
    // above are still expected.
    m_settings.SaverTimeFont = QStringLiteral("abc");
    EXPECT_NO_THROW(tick(&SaverPanel::ClockStep));
    EXPECT_EQ(m_saver->Vtime->font().pointSize(), 20);
    EXPECT_EQ(m_saver->Vtime->size(), wide);
    // The label is centred vertically by its own height, 126 being half of 253 rounded down, while
    // x comes from the state.
    EXPECT_EQ(m_saver->Vtime->pos(), QPoint(m_state.MarqueeX, 253 / 2 - wide.height() / 2));
}

TEST_F(Panel, MarqueeShowsOneLabelInTheColourOfThePass)
{
    m_settings.SaverWord = QStringLiteral("<b>ぱるもん</b>");
    tick(&SaverPanel::MottoStep);
    EXPECT_TRUE(m_saver->Vmessage->isVisible());
    EXPECT_FALSE(m_saver->Vtime->isVisible());
    EXPECT_FALSE(m_saver->Vday->isVisible());
    EXPECT_EQ(m_saver->Vmessage->text(), m_settings.SaverWord); // unchanged, not markup
    EXPECT_EQ(m_saver->Vmessage->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    // Each marquee step moves 5 pixels to the left. The offset is shared by the labels: the motto
    // stands at -5 and the date, one step later, at -10 instead of starting again.
    EXPECT_EQ(m_saver->Vmessage->pos().x(), -5);
    tick(&SaverPanel::DateStep);
    EXPECT_EQ(m_saver->Vday->text(), QStringLiteral("2026 年 12 月 16 日"));
    EXPECT_FALSE(m_saver->Vmessage->isVisible());
    EXPECT_EQ(m_saver->Vday->pos().x(), -10);
}

TEST_F(Panel, LogoTurnsTheCardWithDateAndTimeInTheCorners)
{
    img(1)->setFillParent(true); // as a slide show leaves it
    // Moved out of place on purpose: the step has to put each picture back in the middle.
    img(2)->move(3, 4);
    // One turn takes twelve ticks: 1 to 4 and back to 1, then 5 to 7 and back to 5. The thirteenth
    // entry shows the turn starting again.
    const int order[] = {1, 2, 3, 4, 3, 2, 1, 5, 6, 7, 6, 5, 1};
    for (int expected : order) {
        tick(&SaverPanel::LogoStep);
        int shown = 0;
        for (int k = 1; k <= 7; ++k) {
            if (img(k)->isVisible()) {
                EXPECT_EQ(shown, 0) << "two pictures at once";
                shown = k;
            }
        }
        ASSERT_EQ(shown, expected);
        // Half the panel is 213 and 126, less half the picture, 23, so every card stands at (190,
        // 103).
        EXPECT_EQ(img(shown)->geometry(), QRect(213 - 23, 126 - 23, 46, 46));
        EXPECT_EQ(centre(img(shown)->picture()), centre(builtIn(shown)));

        QLabel *day = m_saver->Vday;
        QLabel *time = m_saver->Vtime;
        EXPECT_TRUE(day->isVisible());
        EXPECT_TRUE(time->isVisible());
        EXPECT_FALSE(m_saver->Vmessage->isVisible());
        EXPECT_EQ(day->pos(), QPoint(0, 0));
        EXPECT_EQ(day->text(), QStringLiteral("2026 年 12 月 16 日"));
        // With a one-digit hour the text has 13 characters and gets one blank in front; a
        // two-digit hour fills all 14.
        EXPECT_EQ(time->text(), m_clock.now().time().toString(QStringLiteral("H 時 mm 分 ss 秒")).rightJustified(14));
        // The left edge follows from the width of the date label plus a margin of 5, and the
        // bottom edge meets that of the panel.
        EXPECT_EQ(time->pos(), QPoint(427 - day->width() - 5, 253 - time->height()));
        // Neither font nor colour is touched.
        EXPECT_EQ(day->font().pixelSize(), 12);
        EXPECT_EQ(time->palette().color(QPalette::WindowText), QColor(0, 255, 255));
        // The time moves on with every tick, so a text that was not set again would fail at the
        // next turn.
        m_clock.advanceSeconds(1);
    }
    EXPECT_FALSE(img(1)->fillsParent());
}

TEST_F(Panel, SlidesShowForTheirIntervalsAndAnEmptyEntryExtendsThePictureBefore)
{
    PictureList &list = m_settings.SraidData;
    list.setRowCount(3);
    list.setEntry(1, picture(QStringLiteral("a.bmp"), QColor(kA)));
    list.setEntry(2, picture(QStringLiteral("b.bmp"), QColor(kB)));
    list.setEntry(3, kEmptyMark);
    m_settings.TTiming = QStringLiteral("10");
    QList<QRgb> shown;
    // Interval 10 means a load at every eleventh tick. Tick 0 reads a, tick 11 reads b, tick 22
    // meets the empty row 3 and keeps b, and tick 33 is back at row 1.
    for (int t = 0; t < 34; ++t) {
        tick(&SaverPanel::SlideStep);
        shown << shownSlide();
        EXPECT_EQ(img(1)->geometry(), m_panel.rect());
    }
    for (int t = 0; t < 34; ++t)
        EXPECT_EQ(shown[t], t < 11 || t >= 33 ? kA : kB) << t;
    // Reads of a, b and a again; the empty row costs none.
    EXPECT_EQ(m_reads.size(), 3);
    EXPECT_EQ(m_transparent, (QList<bool>{false, false, false}));
    EXPECT_EQ(list.entry(3), kEmptyMark);
}

TEST_F(Panel, SlidesAreReadFromDiskAtEveryLoad)
{
    PictureList &list = m_settings.SraidData;
    list.setRowCount(2);
    const QString a = picture(QStringLiteral("a.bmp"), QColor(kA));
    list.setEntry(1, a);
    list.setEntry(2, picture(QStringLiteral("b.bmp"), QColor(kB)));
    // Interval 0 loads a row at every tick.
    m_settings.TTiming = QStringLiteral("0");
    QList<QRgb> shown;
    for (int t = 0; t < 3; ++t) {
        tick(&SaverPanel::SlideStep);
        shown << shownSlide();
    }
    EXPECT_EQ(shown, (QList<QRgb>{kA, kB, kA}));
    // Overwrites the file under the same path. The next tick shows b and the one after it reads a
    // again, so green appears only if no copy was kept.
    picture(QStringLiteral("a.bmp"), Qt::green);
    tick(&SaverPanel::SlideStep);
    tick(&SaverPanel::SlideStep);
    EXPECT_EQ(shownSlide(), qRgb(0, 255, 0));
    EXPECT_EQ(m_reads.size(), 5);
}

TEST_F(Panel, ADeletedSlideShowsOnceAsTheBuiltInPictureThenCountsAsEmpty)
{
    PictureList &list = m_settings.SraidData;
    list.setRowCount(2);
    list.setEntry(1, picture(QStringLiteral("a.bmp"), QColor(kA)));
    const QString b = picture(QStringLiteral("b.bmp"), QColor(kB));
    list.setEntry(2, b);
    m_settings.TTiming = QStringLiteral("0");
    tick(&SaverPanel::SlideStep);
    // Removed after the first tick and before row 2 is due, so the failure comes in the middle of
    // a running show.
    ASSERT_TRUE(QFile::remove(b));
    tick(&SaverPanel::SlideStep);
    EXPECT_EQ(shownSlide(), centre(builtIn(1)));
    EXPECT_EQ(img(1)->geometry(), m_panel.rect()); // stretched over the panel
    // The failed load rewrites the entry in the settings themselves, which is why the row is not
    // tried again.
    EXPECT_EQ(list.entry(2), QStringLiteral("\n"));
    tick(&SaverPanel::SlideStep);
    tick(&SaverPanel::SlideStep);
    EXPECT_EQ(shownSlide(), kA); // the empty entry keeps the picture before it
    // Row 1 twice and the failed attempt at row 2; the fourth tick finds row 2 empty and reads
    // nothing.
    EXPECT_EQ(m_reads.size(), 3);
}

TEST_F(Panel, UnreadableSlidesOfEveryKindBecomeEmpty)
{
    PictureList &list = m_settings.SraidData;
    // Valid bitmap content under a name that the loader refuses.
    const QString wrongKind = picture(QStringLiteral("c.png"), Qt::green);
    const QString damaged = m_dir.filePath(QStringLiteral("d.bmp"));
    QFile file(damaged);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("BM not really");
    // Closed here so that the bytes are on disk before a slide step opens the file.
    file.close();
    list.setRowCount(3);
    list.setEntry(1, wrongKind);
    list.setEntry(2, damaged);
    list.setEntry(3, m_dir.filePath(QStringLiteral("missing.bmp")));
    m_settings.TTiming = QStringLiteral("0");
    for (int t = 0; t < 3; ++t) {
        tick(&SaverPanel::SlideStep);
        EXPECT_EQ(shownSlide(), centre(builtIn(1))) << t;
    }
    for (int row = 1; row <= 3; ++row)
        EXPECT_EQ(list.entry(row), kEmptyMark) << row;
}

TEST_F(Panel, EmptySlideListShowsWhatTheBackgroundHolds)
{
    // A blank entry counts as empty: it is neither read nor replaced by kEmptyMark.
    m_settings.SraidData.setEntry(1, QStringLiteral(" "));
    m_settings.TTiming = QStringLiteral("abc"); // not an interval: the default one, without an error
    for (int t = 0; t < 12; ++t) {
        EXPECT_NO_THROW(tick(&SaverPanel::SlideStep));
        EXPECT_EQ(shownSlide(), centre(builtIn(1)));
    }
    EXPECT_TRUE(m_reads.isEmpty());
    EXPECT_EQ(m_state.SlideTick, 1); // 11 ticks of interval 10, then one more
    EXPECT_EQ(m_settings.SraidData.entry(1), QStringLiteral(" "));
}

TEST_F(Panel, AnimationWandersTheBuiltInCardOverTheBlackPanel)
{
    m_clock.set(QDateTime(QDate(2026, 12, 16), QTime(9, 5, 7)));
    // Both entries are empty, so picture 2 shows the built-in card 1 without a background. The
    // first move at second 7 is +9, -3, taking (40, 16) to (49, 13).
    tick(&SaverPanel::AnimationStep);
    EXPECT_TRUE(img(2)->isVisible());
    EXPECT_FALSE(img(1)->isVisible());
    EXPECT_EQ(centre(img(2)->picture()), centre(builtIn(1)));
    EXPECT_EQ(img(2)->geometry(), QRect(49, 13, 46, 46));
    EXPECT_TRUE(m_reads.isEmpty());

    RandomGenerator fresh;
    m_random = fresh;
    // At second 0 an unused generator gives -10, -10 instead, hence (30, 6).
    m_clock.set(QDateTime(QDate(2026, 12, 16), QTime(9, 6, 0)));
    img(2)->move(40, 16);
    tick(&SaverPanel::AnimationStep);
    EXPECT_EQ(img(2)->pos(), QPoint(30, 6));
}

TEST_F(Panel, AnimationWrapsAroundThePanel)
{
    struct Case {
        int second;
        QPoint from;
        int x;
    };
    // With a fresh generator the first move is −10 at second 0 and +9 otherwise.
    const Case cases[] = {{0, QPoint(-40, 100), 427 - 50}, {7, QPoint(427 - 6, 100), -43}};
    for (const Case &c : cases) {
        m_random = RandomGenerator();
        m_clock.set(QDateTime(QDate(2026, 1, 1), QTime(12, 0, c.second)));
        img(2)->move(c.from);
        tick(&SaverPanel::AnimationStep);
        EXPECT_EQ(img(2)->x(), c.x) << c.second;
    }
}

TEST_F(Panel, AnimationDrawsTheMovingPictureOverTheStretchedBackground)
{
    PictureList &list = m_settings.MotionDataPanel;
    list.setEntry(1, picture(QStringLiteral("back.bmp"), QColor(kA), QSize(10, 10)));
    list.setEntry(2, picture(QStringLiteral("front.bmp"), QColor(kB), QSize(20, 12), true));
    for (int t = 0; t < 3; ++t) {
        tick(&SaverPanel::AnimationStep);
        EXPECT_TRUE(img(1)->isVisible());
        EXPECT_EQ(img(1)->geometry(), m_panel.rect());
        EXPECT_TRUE(img(1)->stretch());
        EXPECT_EQ(centre(img(1)->picture()), kA);
        EXPECT_TRUE(img(2)->isVisible());
        EXPECT_EQ(img(2)->size(), QSize(20, 12));
        EXPECT_EQ(centre(img(2)->picture()), kB);
    }
    // Both read again at every tick; the moving picture asked for transparently.
    EXPECT_EQ(m_reads.size(), 6);
    // The order shows that the moving picture is read before the background at each tick.
    EXPECT_EQ(m_transparent, (QList<bool>{true, false, true, false, true, false}));
    // Three random moves have come before, so the picture is put at a known place for the pixel
    // checks. At 20 × 12 its centre is (110, 106) and its lower-left pixel (100, 111).
    img(2)->move(100, 100);
    const QImage shot = m_panel.grab().toImage();
    EXPECT_EQ(shot.pixel(110, 106), kB);
    EXPECT_EQ(shot.pixel(100, 111), kA); // the keyed corner lets the background through
    EXPECT_EQ(shot.pixel(300, 200), kA);
}

TEST_F(Panel, AnimationPictureThatDisappearsGivesWayToTheBuiltInCard)
{
    PictureList &list = m_settings.MotionDataPanel;
    const QString back = picture(QStringLiteral("back.bmp"), QColor(kA));
    const QString front = picture(QStringLiteral("front.bmp"), QColor(kB), QSize(46, 46));
    list.setEntry(1, back);
    list.setEntry(2, front);
    tick(&SaverPanel::AnimationStep);
    const QPoint before = img(2)->pos();
    ASSERT_TRUE(QFile::remove(front));
    ASSERT_TRUE(QFile::remove(back));
    m_random = RandomGenerator(); // next move known: +9, −3 at second 7
    // A failed read does not stop the walk: the card takes over at the old position and still
    // makes its move, from (49, 13) to (58, 10).
    tick(&SaverPanel::AnimationStep);
    EXPECT_EQ(centre(img(2)->picture()), centre(builtIn(1)));
    EXPECT_EQ(img(2)->pos(), before + QPoint(9, -3));
    EXPECT_FALSE(img(1)->isVisible());
    EXPECT_EQ(list.entry(1), kEmptyMark);
    EXPECT_EQ(list.entry(2), kEmptyMark);
    // With both entries now marked empty, the next tick must not go to the disk at all.
    m_reads.clear();
    tick(&SaverPanel::AnimationStep);
    EXPECT_TRUE(m_reads.isEmpty());
}
