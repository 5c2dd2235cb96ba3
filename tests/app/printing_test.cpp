// Printing through the real window's menu items and keys, into PDF files read back by poppler's
// tools: the text must be there to search and copy, and the fonts embedded.
#include "mainwindowfixture.h"

#include "app/printing.h"
#include "app/tquillora.h"
#include "platform/formats/rtf/reader.h"
#include "platform/text/richedit.h"

#include "support/testdata.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

namespace {

using Kind = ScriptedDialogService::Request::Kind;

QString run(const QString &program, const QStringList &arguments)
{
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QStringLiteral("<%1 failed: %2>").arg(program, QString::fromLocal8Bit(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

class Printing : public MainWindowFixture {
protected:
    TQuillora &letter()
    {
        TQuillora &w = createWindow();
        w.show();
        QApplication::setActiveWindow(&w);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
        w.Memo1->setFocus();
        QTextCursor c = w.Memo1->textCursor();
        c.insertText(QStringLiteral("拝啓　師走の候、ますますご清栄のこととお慶び申し上げます。"));
        for (int i = 0; i < 80; ++i)
            c.insertText(QStringLiteral("\n本文の %1 行目です。").arg(i + 1));
        // A dark screen background the page must not take.
        w.Memo1->setBackgroundColor(QColor(0, 0, 128));
        return w;
    }

    // Checks what a reader of the file finds in it.
    void expectReadable(const QString &pdf)
    {
        ASSERT_TRUE(QFile::exists(pdf)) << pdf.toStdString();
        const QString text = run(QStringLiteral("pdftotext"),
                                 {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
        EXPECT_TRUE(text.contains(QStringLiteral("師走の候"))) << text.left(300).toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("本文の 80 行目です。"))) << text.left(300).toStdString();
        // The footer of the second page; the reader drops the blanks around its number.
        EXPECT_TRUE(QString(text).remove(QLatin1Char(' ')).contains(printing::footer(2).remove(QLatin1Char(' '))))
            << text.right(200).toStdString();
        const QStringList fonts = run(QStringLiteral("pdffonts"), {pdf}).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ASSERT_GT(fonts.size(), 2) << fonts.join(QLatin1Char('\n')).toStdString();
        for (const QString &line : fonts.mid(2)) {
            // name type encoding emb sub uni object ID: "emb" is the fourth column from the end.
            const QStringList cols = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            ASSERT_GE(cols.size(), 7) << line.toStdString();
            EXPECT_EQ(cols.at(cols.size() - 5), QStringLiteral("yes")) << line.toStdString();
        }
        // A4 portrait, and white where the screen is blue.
        const QString info = run(QStringLiteral("pdfinfo"), {pdf});
        EXPECT_TRUE(info.contains(QStringLiteral("(A4)"))) << info.toStdString();
        const QString png = pdf + QStringLiteral("-page");
        run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("20"), QStringLiteral("-png"),
                                         QStringLiteral("-singlefile"), pdf, png});
        const QImage page(png + QStringLiteral(".png"));
        ASSERT_FALSE(page.isNull());
        int blue = 0;
        for (int y = 0; y < page.height(); ++y) {
            for (int x = 0; x < page.width(); ++x) {
                const QColor c = page.pixelColor(x, y);
                blue += c.blue() > 100 && c.red() < 60 && c.green() < 60;
            }
        }
        EXPECT_EQ(blue, 0);
        EXPECT_EQ(QColor(page.pixel(page.width() - 3, 3)), QColor(Qt::white));
    }
};

TEST_F(Printing, PrintKeyPrintsThroughThePrintDialog)
{
    TQuillora &w = letter();
    const QString pdf = tempPath(QStringLiteral("printed.pdf"));
    m_dialogs.answerPrinter(pdf);
    QTest::keyClick(w.Memo1, Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(m_dialogs.requestsOf(Kind::Printer).size(), 1u);
    expectReadable(pdf);
    // Cancelled, nothing is printed.
    m_dialogs.answerPrinter(std::nullopt);
    QFile::remove(pdf);
    w.action(QStringLiteral("Print1"))->trigger();
    EXPECT_FALSE(QFile::exists(pdf));
}

TEST_F(Printing, PreviewAndPdfExportFromTheMenu)
{
    TQuillora &w = letter();
    const QString preview = tempPath(QStringLiteral("preview.pdf"));
    m_dialogs.answerPreview(preview);
    w.action(QStringLiteral("PrintPreview1"))->trigger();
    expectReadable(preview);

    m_dialogs.answerSaveFile(FileChoice{tempPath(QStringLiteral("手紙")), 1});
    w.action(QStringLiteral("ExportPdf1"))->trigger();
    const auto asked = m_dialogs.requestsOf(Kind::SaveFile);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked.front().file.fileName, QStringLiteral("無題.pdf"));
    expectReadable(tempPath(QStringLiteral("手紙.pdf")));
    EXPECT_EQ(m_dialogs.unansweredRequests(), 0);
}

// The printed copy of a document draws its pictures, as the editor does.
TEST_F(Printing, PicturesArePrinted)
{
    QTextDocument doc;
    ASSERT_TRUE(rtf::read(readFileBytes(testDataPath(QStringLiteral("rtf/picture_png.rtf"))), doc));
    const QString pdf = tempPath(QStringLiteral("picture.pdf"));
    printing::exportPdf(doc, pdf, QStringLiteral("picture"));
    // page num type width height …: two heading lines, then one line per picture.
    const QStringList lines =
        run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf}).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(lines.at(2).split(QLatin1Char(' '), Qt::SkipEmptyParts).value(2), QStringLiteral("image"));
}

} // namespace
