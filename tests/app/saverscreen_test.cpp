#include "mainwindowfixture.h"

#include "app/tquillora.h"
#include "platform/text/richedit.h"
#include "platform/widgets/picturebox.h"
#include "saver/saverpanel.h"

#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QPainter>

#include <gtest/gtest.h>

// The saver as it looks: the window grabbed while the panel shows. Setting QUILLORA_SHOT_DIR keeps
// the pictures (for looking at them, e.g. on the xcb platform under xvfb-run).
namespace {

// A white card with a green edge and red lettering, turned a little for picture k.
QImage card(int k)
{
    QImage image(46, 46, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.translate(23, 23);
    painter.rotate(k <= 4 ? (k - 1) * 15 : 0);
    const int half = k <= 4 ? 17 : 17 - (k - 4) * 5;
    painter.setPen(QPen(Qt::green, 2));
    painter.setBrush(Qt::white);
    painter.drawRect(-half, -12, 2 * half, 24);
    painter.fillRect(-half + 4, -3, 2 * half - 8, 6, Qt::red);
    return image;
}

void keep(const QImage &shot, const char *name)
{
    const QString dir = qEnvironmentVariable("QUILLORA_SHOT_DIR");
    if (!dir.isEmpty())
        shot.save(QDir(dir).filePath(QString::fromLatin1(name)));
}

// Pixels of the area that are not black, and how many of those have the hue of `color`.
std::pair<int, int> inked(const QImage &shot, const QRect &area, const QColor &color)
{
    int lit = 0, matching = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = QColor::fromRgb(shot.pixel(x, y));
            if (c.red() + c.green() + c.blue() < 60)
                continue;
            ++lit;
            if (std::abs(c.hue() - color.hue()) <= 10 || (color.hue() < 0 && c.saturation() < 30))
                ++matching;
        }
    }
    return {lit, matching};
}

class SaverScreen : public MainWindowFixture {
protected:
    TQuillora &start()
    {
        TQuillora &w = createWindow();
        for (int k = 1; k <= 7; ++k) {
            w.Image[static_cast<size_t>(k)] = card(k);
            w.restoreSaverPicture(k);
        }
        w.Memo1->setPlainText(QStringLiteral("本文の上に黒いパネルが出ます。"));
        w.show();
        return w;
    }

    QRect inWindow(TQuillora &w, QWidget *part) const { return QRect(part->mapTo(&w, QPoint(0, 0)), part->size()); }
};

} // namespace

TEST_F(SaverScreen, MarqueeOnTheBlackPanel)
{
    TQuillora &w = start();
    w.Settings.SaverOnOff = w.Settings.SaverTimeMode = w.Settings.SaverDateMode = w.Settings.SaverWordMode = true;
    w.Settings.SaverTimeFont = QStringLiteral("20");
    w.Saver.IdleCount = 60;
    // Past the first pass (clock in red from the left edge) to the date entering in lime, then on
    // until it is in the middle.
    for (int t = 0; t < 600; ++t) {
        w.Timer1Timer();
        QLabel *day = w.saverPanel()->Vday;
        if (day->isVisible() && day->x() + day->width() / 2 < w.ShadowMemo->width() / 2)
            break;
    }
    QLabel *day = w.saverPanel()->Vday;
    ASSERT_TRUE(day->isVisible());
    const QImage shot = w.grab().toImage();
    keep(shot, "saver-marquee.png");

    const QRect panel = inWindow(w, w.ShadowMemo);
    EXPECT_EQ(shot.pixel(panel.topLeft() + QPoint(4, 4)), qRgb(0, 0, 0));
    EXPECT_EQ(shot.pixel(panel.bottomRight() - QPoint(4, 4)), qRgb(0, 0, 0));
    const auto [lit, lime] = inked(shot, inWindow(w, day), QColor(0, 255, 0));
    EXPECT_GT(lit, 30);
    EXPECT_GT(lime, lit * 9 / 10);
    // The editor's text is covered.
    EXPECT_EQ(inked(shot, panel.adjusted(0, 0, 0, -(panel.height() - day->y() + 2)), Qt::white).first, 0);
}

TEST_F(SaverScreen, LogoWithTheCardDateAndTime)
{
    TQuillora &w = start();
    w.Settings.SaverOnOff = true;
    w.Saver.IdleCount = 60;
    w.Saver.LogoFrame = 2;
    w.Timer1Timer();
    SaverPanel &panel = *w.saverPanel();
    ASSERT_TRUE(panel.img(2)->isVisible());
    const QImage shot = w.grab().toImage();
    keep(shot, "saver-logo.png");

    const QRect cardArea = inWindow(w, panel.img(2));
    EXPECT_EQ(shot.pixel(cardArea.center() - QPoint(0, 8)), qRgb(255, 255, 255));
    EXPECT_GT(inked(shot, cardArea, Qt::red).second, 20);
    EXPECT_GT(inked(shot, cardArea, Qt::green).second, 20);
    // The card's black ground is transparent: the panel shows through at its corner.
    EXPECT_EQ(shot.pixel(cardArea.topLeft()), qRgb(0, 0, 0));
    const auto [dateLit, dateLime] = inked(shot, inWindow(w, panel.Vday), QColor(0, 255, 0));
    EXPECT_GT(dateLit, 30);
    EXPECT_GT(dateLime, dateLit * 9 / 10);
    const auto [timeLit, timeAqua] = inked(shot, inWindow(w, panel.Vtime), QColor(0, 255, 255));
    EXPECT_GT(timeLit, 30);
    EXPECT_GT(timeAqua, timeLit * 9 / 10);
    EXPECT_EQ(inWindow(w, panel.Vday).topLeft(), inWindow(w, w.ShadowMemo).topLeft());
}
