// The real editor started on another Qt than it was built with: a library preloaded into it
// poses as Qt 6.0.0 and answers the windows it shows (tests/support/qtversion_shim.cpp).
#include "support/testdata.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(QtVersionGuard, OnAnotherQtTheEditorSaysSoAndRefusesToRun)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString document = dir.filePath(QStringLiteral("letter.rtf"));
    writeFileBytes(document, "{\\rtf1\\ansi text}");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), dir.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(QUILLORA_QT_VERSION_SHIM));
    // In a sanitizer build the preloaded library comes before the sanitizer's runtime.
    env.insert(QStringLiteral("ASAN_OPTIONS"),
               env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":verify_asan_link_order=0"));

    QProcess editor;
    editor.setProcessEnvironment(env);
    editor.setWorkingDirectory(dir.path());
    editor.start(QStringLiteral(QUILLORA_EXECUTABLE), {document});
    ASSERT_TRUE(editor.waitForStarted(30000));
    if (!editor.waitForFinished(120000)) {
        editor.kill();
        editor.waitForFinished();
        FAIL() << "the editor did not end";
    }
    const QString err = QString::fromUtf8(editor.readAllStandardError());
    EXPECT_EQ(editor.exitStatus(), QProcess::NormalExit) << err.toStdString();
    EXPECT_NE(editor.exitCode(), 0);

    // One window: the message box, nothing before it and nothing after.
    QStringList shown;
    for (const QString &line : err.split(u'\n')) {
        if (line.startsWith(QLatin1String("shim: shown\t")))
            shown << line;
    }
    ASSERT_EQ(shown.size(), 1) << err.toStdString();
    const QStringList fields = shown.first().split(u'\t');
    ASSERT_EQ(fields.size(), 5) << err.toStdString();
    EXPECT_EQ(fields[1].toStdString(), "QMessageBox");
    EXPECT_EQ(fields[2].toStdString(), "ぱるもん Quillora");
    EXPECT_TRUE(fields[3].contains(QStringLiteral("Qt " QT_VERSION_STR " 用"))) << fields[3].toStdString();
    EXPECT_TRUE(fields[3].contains(QStringLiteral("実行中の Qt は 6.0.0 です"))) << fields[3].toStdString();
    EXPECT_EQ(fields[4].toInt(), int(QMessageBox::Critical));

    // Refused before the document was opened: a running editor lists it among the recent files.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("config/pimko"))));
}

} // namespace
