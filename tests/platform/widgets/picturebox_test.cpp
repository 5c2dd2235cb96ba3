/*
 * Tests a picture control through its public calls: how it sizes itself, stretches its picture and
 * keys out a colour. Each test builds its own parent panel, sets the box's modes and picture, then
 * reads the geometry from the box or grabs a widget into an image and reads single pixels. Keying
 * is also called directly as a static function, without a control.
 */
#include "platform/widgets/picturebox.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace {

// A black picture with a white square in the middle.
QImage card(int w, int h)
{
    // The integer divisions leave a black border: card(8, 8) is white from 2 to 5 on both axes, so
    // its corners are black and (4, 4) is white.
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter(&image).fillRect(w / 4, h / 4, w / 2, h / 2, Qt::white);
    return image;
}

} // namespace

TEST(PictureBox, FreePlacementTakesThePicturesSize)
{
    QWidget panel;
    panel.resize(300, 200);
    PictureBox box(&panel);
    box.setAutoSize(true);
    box.move(12, 34);
    box.setPicture(card(46, 30));
    EXPECT_EQ(box.geometry(), QRect(12, 34, 46, 30));
    box.setPicture(QImage());
    EXPECT_EQ(box.size(), QSize(0, 0));
}

TEST(PictureBox, FillingFollowsTheParentAndFreePlacementReturnsToThePicture)
{
    QWidget panel;
    panel.resize(300, 200);
    panel.show();
    PictureBox box(&panel);
    box.setAutoSize(true);
    box.setPicture(card(46, 30));
    box.setFillParent(true);
    EXPECT_EQ(box.geometry(), QRect(0, 0, 300, 200));
    // While the box fills its parent a new picture must not resize it, but its size has to be
    // remembered for the return to free placement below.
    box.setPicture(card(10, 10));
    EXPECT_EQ(box.size(), QSize(300, 200));
    panel.resize(120, 80);
    EXPECT_EQ(box.geometry(), QRect(0, 0, 120, 80));
    box.setFillParent(false);
    EXPECT_EQ(box.size(), QSize(10, 10));
    panel.resize(400, 400);
    EXPECT_EQ(box.size(), QSize(10, 10));
}

TEST(PictureBox, StretchDrawsThePictureOverTheWholeControl)
{
    QWidget panel;
    panel.resize(200, 100);
    PictureBox box(&panel);
    box.setAutoSize(true);
    QImage half(2, 1, QImage::Format_RGB32);
    half.setPixel(0, 0, qRgb(255, 0, 0));
    half.setPixel(1, 0, qRgb(0, 0, 255));
    box.setPicture(half);
    box.setStretch(true);
    box.setFillParent(true);
    const QImage shot = box.grab().toImage();
    EXPECT_EQ(shot.size(), QSize(200, 100));
    // The two source pixels meet at x = 100. The probes lie far from that seam and near opposite
    // corners, so smoothing there cannot affect them.
    EXPECT_EQ(shot.pixel(10, 90), qRgb(255, 0, 0));
    EXPECT_EQ(shot.pixel(190, 10), qRgb(0, 0, 255));
}

TEST(PictureBox, TransparentDrawingKeysOutTheLowerLeftColour)
{
    QImage bitmap = card(8, 8);
    // Keying goes by colour and not by position, so this far corner must vanish with the
    // lower-left one.
    bitmap.setPixel(7, 0, qRgb(0, 0, 0));
    const QImage keyed = PictureBox::keyedOut(bitmap);
    EXPECT_EQ(qAlpha(keyed.pixel(0, 7)), 0);
    EXPECT_EQ(qAlpha(keyed.pixel(7, 0)), 0);
    EXPECT_EQ(keyed.pixel(4, 4), qRgb(255, 255, 255));
    // The key is the lower-left colour, whatever it is.
    QImage green(4, 4, QImage::Format_RGB32);
    green.fill(Qt::green);
    green.setPixel(0, 3, qRgb(1, 2, 3));
    EXPECT_EQ(qAlpha(PictureBox::keyedOut(green).pixel(0, 3)), 0);
    EXPECT_EQ(qAlpha(PictureBox::keyedOut(green).pixel(0, 0)), 255);
    // A picture with its own alpha is left alone.
    QImage alpha(4, 4, QImage::Format_ARGB32);
    alpha.fill(qRgba(0, 0, 0, 255));
    EXPECT_EQ(PictureBox::keyedOut(alpha), alpha);
    EXPECT_TRUE(PictureBox::keyedOut(QImage()).isNull());

    // Drawn over a red parent, the black ground lets the red through.
    QWidget panel;
    panel.resize(8, 8);
    panel.setAutoFillBackground(true);
    QPalette red = panel.palette();
    red.setColor(QPalette::Window, Qt::red);
    panel.setPalette(red);
    PictureBox box(&panel);
    box.setAutoSize(true);
    box.setTransparent(true);
    box.setPicture(card(8, 8));
    const QImage shot = panel.grab().toImage();
    EXPECT_EQ(shot.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(shot.pixel(4, 4), qRgb(255, 255, 255));
}
