// Files written by other programs today, made in the test from one rich Japanese document:
// what LibreOffice shows of each must not change when the editor opens and saves it.
#include "platform/formats/rtf/reader.h"
#include "platform/formats/rtf/writer.h"

#include "support/testdata.h"

#include "officeview.h"

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <iostream>

namespace {

using namespace libreoffice;

// Headings, bold and italic, a link, a footnote, a table of three rows and a picture.
constexpr char kMarkdown[] = R"(# 議事録の見出し

本文は**太字**と*斜体*を含みます。詳しくは[例のサイト](https://example.com/ja)を参照。注があります[^1]。

| 項目 | 値 |
|------|----|
| 東京 | 一 |
| 大阪 | 二 |

![地図](map.png){width=40px height=30px}

最後の段落。

[^1]: 注の本文です。
)";

QString runIn(const QString &folder, const QString &program, const QStringList &arguments,
              const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QStringLiteral("%1 failed: %2").arg(program, QString::fromLocal8Bit(process.readAllStandardError()));
    return {};
}

// The document in Markdown with its picture, in a folder of its own.
void writeSource(const QTemporaryDir &dir)
{
    QImage map(40, 30, QImage::Format_RGB32);
    map.fill(QColor(0x20, 0x80, 0x40));
    ASSERT_TRUE(map.save(dir.filePath(QStringLiteral("map.png"))));
    writeFileBytes(dir.filePath(QStringLiteral("doc.md")), QByteArray(kMarkdown));
}

// Opens the export, saves it unchanged beside it, and compares both through LibreOffice.
void expectTheSameAfterASave(const QTemporaryDir &dir, const QString &exported)
{
    const QByteArray original = readFileBytes(dir.filePath(exported));
    ASSERT_TRUE(original.startsWith("{\\rtf")) << exported.toStdString();
    QTextDocument doc;
    ASSERT_TRUE(rtf::read(original, doc));
    const QString saved = QString(exported).replace(QStringLiteral(".rtf"), QStringLiteral("-saved.rtf"));
    writeFileBytes(dir.filePath(saved), rtf::write(doc));
    const QStringList files{dir.filePath(exported), dir.filePath(saved)};
    QString errors;
    ASSERT_TRUE(convert(files, QStringLiteral("fodt"), dir.filePath(QStringLiteral("out")), dir.filePath("profile"),
                        &errors))
        << "LibreOffice did not finish";
    ASSERT_TRUE(convert(files, QStringLiteral("html"), dir.filePath(QStringLiteral("out")), dir.filePath("profile")))
        << "LibreOffice did not finish";
    const auto out = [&](const QString &file, const char *extension) {
        return readFileBytes(dir.filePath(QStringLiteral("out/") + QString(file).chopped(3) + extension));
    };
    const QStringList before = summary(out(exported, "fodt"));
    const QStringList after = summary(out(saved, "fodt"));
    ASSERT_FALSE(before.isEmpty()) << errors.toStdString();
    // What the export itself must hold for the comparison to mean anything; blanks aside (pandoc
    // puts a no-break space after a note's number).
    const QString all = before.join(u'\n').remove(u' ').remove(QChar(0x00A0));
    for (const char *seen :
         {"議事録の見出し", "本文は太字と斜体を含みます。", "[link:https://example.com/ja:例のサイト]",
          "[note:注の本文です。]", "大阪", "最後の段落。"})
        EXPECT_TRUE(all.contains(QString::fromUtf8(seen))) << seen << " not in\n" << all.toStdString();
    EXPECT_EQ(after, before) << "original:\n"
                             << before.join(u'\n').toStdString() << "\nsaved:\n"
                             << after.join(u'\n').toStdString();
    const Shape shape = shapeOf(QString::fromUtf8(out(exported, "html")));
    EXPECT_EQ(shape.pictures.size(), 1) << shape;
    EXPECT_EQ(shape.tables, (QList<QList<int>>{{2, 2, 2}})) << shape;
    EXPECT_EQ(shapeOf(QString::fromUtf8(out(saved, "html"))), shape);
}

TEST(RtfLibreOffice, APandocExportShowsTheSameAfterASave)
{
    const QString pandoc = QStandardPaths::findExecutable(QStringLiteral("pandoc"));
    if (office().isEmpty() || pandoc.isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) or pandoc is not installed: scripts/install-deps.sh installs them";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    writeSource(dir);
    const QString failed = runIn(dir.path(), pandoc, {"-s", "-o", "pandoc.rtf", "doc.md"});
    ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
    expectTheSameAfterASave(dir, QStringLiteral("pandoc.rtf"));
}

TEST(RtfLibreOffice, AnAbiWordExportShowsTheSameAfterASave)
{
    const QString pandoc = QStandardPaths::findExecutable(QStringLiteral("pandoc"));
    const QString abiword = QStandardPaths::findExecutable(QStringLiteral("abiword"));
    if (office().isEmpty() || pandoc.isEmpty() || abiword.isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice), pandoc or AbiWord is not installed: scripts/install-deps.sh "
                        "installs them";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    writeSource(dir);
    // AbiWord reads the document as pandoc's Word file, which keeps the picture (its ODF import
    // drops it). It converts without a display, and with a profile of its own.
    QString failed = runIn(dir.path(), pandoc, {"-s", "-o", "doc.docx", "doc.md"});
    ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("HOME"), dir.filePath(QStringLiteral("home")));
    failed = runIn(dir.path(), abiword, {"--to=rtf", "-o", "abiword.rtf", "doc.docx"}, environment);
    ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
    expectTheSameAfterASave(dir, QStringLiteral("abiword.rtf"));
}

} // namespace
