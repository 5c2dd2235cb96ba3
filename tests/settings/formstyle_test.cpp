/*
 * Checks that a button caption too close in colour to the button face gets a contrasting outline,
 * by drawing the button and counting pixels that neither face nor caption could produce.
 */
#include "settings/formstyle.h"

#include <QImage>
#include <QPalette>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// Pixels inside the button's frame darker, or lighter, than the given grey.
int pixelsInside(QPushButton &button, bool darker, int grey)
{
    const QImage shot = button.grab().toImage();
    int count = 0;
    // Five pixels on each side are left out, so the frame cannot add to the count.
    for (int y = 5; y < shot.height() - 5; ++y) {
        for (int x = 5; x < shot.width() - 5; ++x) {
            const int g = qGray(shot.pixel(x, y));
            count += darker ? g < grey : g > grey;
        }
    }
    return count;
}

TEST(ColourButtons, ACaptionCloseToTheFaceIsOutlined)
{
    struct Case {
        QColor face, caption;
        bool outlineDark;
    };
    // The limits 64 and 192 exclude face and caption: with a face of 224 and a white caption,
    // anything below 64 must be outline; with a face of 48 and a dark caption, anything above 192
    // must be.
    const Case cases[] = {
        {QColor(0xe0, 0xe0, 0xe0), Qt::white, true},           // white on a light face
        {QColor(0x30, 0x30, 0x30), Qt::black, false},          // black on a dark theme's face
        {QColor(0x30, 0x30, 0x30), QColor(0, 0, 0x40), false}, // dark blue on it
    };
    for (const Case &c : cases) {
        QPushButton button(QStringLiteral("■背景色■"));
        button.resize(90, 26);
        QPalette palette = button.palette();
        palette.setColor(QPalette::Button, c.face);
        button.setPalette(palette);
        formstyle::setButtonTextColor(&button, c.caption);
        EXPECT_TRUE(formstyle::captionIsOutlined(&button));
        EXPECT_EQ(formstyle::buttonTextColor(&button), c.caption);
        if (c.outlineDark)
            EXPECT_GT(pixelsInside(button, true, 64), 20) << "a dark outline";
        else
            EXPECT_GT(pixelsInside(button, false, 192), 20) << "a light outline";
    }
    // A caption that stands out needs none.
    QPushButton plain(QStringLiteral("■背景色■"));
    // The face changes only after the caption colour is set, so the answer has to follow the
    // current palette.
    formstyle::setButtonTextColor(&plain, QColor(0xe0, 0xe0, 0xe0));
    QPalette palette = plain.palette();
    palette.setColor(QPalette::Button, QColor(0x30, 0x30, 0x30));
    plain.setPalette(palette);
    EXPECT_FALSE(formstyle::captionIsOutlined(&plain));
}

} // namespace
