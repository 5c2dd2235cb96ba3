#include "mainwindowfixture.h"

#include "app/tquillora.h"
#include "platform/encoding/codec.h"
#include "platform/formats/documentio.h"
#include "platform/text/richedit.h"
#include "support/testdata.h"

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QTextDocument>

using BigDocuments = MainWindowFixture;

// One paragraph of 5 MB without a blank (a pasted base64 blob, a minified file), opened from the
// command line into the shown window: keys are handled and Save writes the same text back, one
// paragraph as before. A layout that takes the paragraph in one piece does not get this far
// before the test's time-out.
TEST_F(BigDocuments, AFiveMegabyteParagraphTakesKeysAndIsSavedUnchanged)
{
    const QByteArray body = QByteArray("ABCDEFGHIJ").repeated(524288);
    struct Case {
        const char *name;
        QByteArray bytes;
        bool plainText;
    };
    const Case cases[] = {
        {"blob.rtf",
         "{\\rtf1\\ansi\\ansicpg932\\deff0{\\fonttbl{\\f0\\fnil\\fcharset128 MS Gothic;}}\\pard\\f0\\fs20 " + body
             + "\\par\r\n}",
         false},
        {"blob.txt", body, true},
    };
    for (const Case &c : cases) {
        for (const bool wrap : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (wrap ? ", word wrap" : ", no wrap"));
            const QString path = tempPath(QString::fromLatin1(c.name));
            writeFileBytes(path, c.bytes);
            TQuillora &w = createWindow({path});
            w.Memo1->setWordWrap(wrap);
            w.show();
            QApplication::processEvents();
            const QString loaded = w.Memo1->toPlainText();
            ASSERT_EQ(loaded.left(body.size()), QString::fromLatin1(body));

            w.Memo1->setFocus();
            QTest::keyClick(w.Memo1, Qt::Key_End, Qt::ControlModifier);
            QTest::keyClick(w.Memo1, Qt::Key_Up);
            QTest::keyClick(w.Memo1, Qt::Key_Left, Qt::ShiftModifier);
            QApplication::processEvents();
            EXPECT_GT(w.Memo1->textCursor().position(), 0);
            EXPECT_LT(w.Memo1->textCursor().position(), body.size());
            EXPECT_EQ(w.Memo1->textCursor().selectedText().size(), 1);

            w.Memo1->setPlainTextMode(c.plainText);
            w.Save1Click();
            if (c.plainText) {
                EXPECT_EQ(readFileBytes(path), c.bytes) << "the text file is written back byte for byte";
            } else {
                QTextDocument reread;
                documentio::load(path, reread);
                EXPECT_EQ(reread.toPlainText(), loaded);
                EXPECT_EQ(reread.blockCount(), w.Memo1->document()->blockCount());
            }
            EXPECT_FALSE(w.Memo1->modified());
        }
    }
}

// Ctrl+End right after opening a large file: while the paragraphs above are laid out and the view
// keeps still, the window shows exactly what a fresh paint of the view would show.
TEST_F(BigDocuments, TheEndShownWhileTheLayoutRunsIsWhatIsThere)
{
    QString text;
    for (int line = 0; line < 120000; ++line)
        text += QStringLiteral("%1行目 日本語のテキストファイル ｶﾀｶﾅ\r\n").arg(line);
    const QString path = tempPath(QStringLiteral("end.txt"));
    writeFileBytes(path, codec::toCp932(text));
    TQuillora &w = createWindow({path});
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.Memo1->setFocus();
    w.Memo1->setCursorWidth(0); // a blinking caret is no difference
    QTest::keyClick(w.Memo1, Qt::Key_End, Qt::ControlModifier);

    QWidget *view = w.Memo1->viewport();
    auto shownAndFresh = [&] {
        const QRect place(view->mapTo(&w, QPoint(0, 0)), view->size());
        const QImage shown = QGuiApplication::primaryScreen()
                                 ->grabWindow(w.winId())
                                 .toImage()
                                 .convertToFormat(QImage::Format_RGB32)
                                 .copy(place);
        const QImage fresh = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
        return std::pair(shown, fresh);
    };
    bool laidOut = false;
    for (int sample = 0; !laidOut; ++sample) {
        laidOut = w.Memo1->isLaidOut();
        QTest::qWait(100);
        QCoreApplication::sendPostedEvents(); // repaints already asked for, not another step
        const auto [shown, fresh] = shownAndFresh();
        ASSERT_EQ(shown, fresh) << "sample " << sample;
        ASSERT_LT(sample, 2400) << "the layout never finished";
    }
}
