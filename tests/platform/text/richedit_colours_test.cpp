// The colours the editor draws text in: what a theme's palette may not change, and what a save
// must write.
#include "platform/text/richedit.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPalette>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>

#include <gtest/gtest.h>

namespace {

// The application's palette of a dark desktop theme, for the life of the test.
class DarkTheme : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_old = QApplication::palette();
        QPalette dark = m_old;
        for (const auto role : {QPalette::Window, QPalette::Base, QPalette::Button})
            dark.setColor(role, QColor(0x30, 0x30, 0x30));
        for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            dark.setColor(role, QColor(0xd0, 0xd0, 0xd0));
        QApplication::setPalette(dark);
    }
    void TearDown() override { QApplication::setPalette(m_old); }

    // The darkest and the lightest grey drawn in the editor's text area.
    static std::pair<int, int> greyRange(RichEdit &edit)
    {
        const QImage shot = edit.viewport()->grab().toImage();
        int darkest = 255, lightest = 0;
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = 0; x < shot.width(); ++x) {
                const int grey = qGray(shot.pixel(x, y));
                darkest = std::min(darkest, grey);
                lightest = std::max(lightest, grey);
            }
        }
        return {darkest, lightest};
    }

    QTemporaryDir m_dir;
    QPalette m_old;
};

TEST_F(DarkTheme, AutomaticTextContrastsWithTheDocumentsOwnBackground)
{
    // Rich Text Format from Word or LibreOffice: text without a colour.
    const QString path = m_dir.filePath(QStringLiteral("auto.rtf"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{\\rtf1\\ansi{\\fonttbl{\\f0 IPAGothic;}}\\f0\\fs48 \\b WWWWWWWW\\par}");
    file.close();
    RichEdit edit;
    edit.resize(400, 200);
    edit.setBackgroundColor(Qt::white); // the document's own background
    edit.loadFromFile(path);
    edit.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
    EXPECT_EQ(edit.automaticTextColor(), QColor(Qt::black));
    EXPECT_LT(greyRange(edit).first, 40) << "text drawn dark on white";
    EXPECT_EQ(greyRange(edit).second, 255);

    // A dark document background turns it light.
    edit.setBackgroundColor(QColor(0, 0, 64));
    EXPECT_EQ(edit.automaticTextColor(), QColor(Qt::white));
    EXPECT_GT(greyRange(edit).second, 215) << "text drawn light on dark blue";
}

TEST(RichEditColours, TextTypedAfterDeletingEverythingIsSavedInTheColourShown)
{
    QTemporaryDir dir;
    RichEdit edit;
    edit.setDefaultAttributes(QColor(255, 0, 255), QStringLiteral("IPAGothic"), 12);
    edit.show();
    edit.setFocus();
    QTest::keyClicks(&edit, QStringLiteral("abc"));
    QTest::keyClick(&edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&edit, Qt::Key_Delete);
    QTest::keyClicks(&edit, QStringLiteral("xyz"));
    QTextCursor cursor(edit.document());
    cursor.setPosition(1);
    const QColor shown = edit.attributesOf(cursor.charFormat()).color;
    EXPECT_EQ(shown, QColor(255, 0, 255));

    const QString path = dir.filePath(QStringLiteral("typed.rtf"));
    edit.saveToFile(path);
    RichEdit reopened;
    reopened.loadFromFile(path);
    ASSERT_EQ(reopened.toPlainText(), QStringLiteral("xyz"));
    QTextCursor again(reopened.document());
    again.setPosition(1);
    EXPECT_EQ(reopened.attributesOf(again.charFormat()).color, shown);
}

} // namespace
