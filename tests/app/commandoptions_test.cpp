// The information options of the real executable: answered on standard output, no window.
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace {

TEST(CommandOptions, HelpAndVersionPrintALineAndEndWithoutAWindow)
{
    struct Case {
        const char *option, *expected;
    };
    const Case cases[] = {{"--help", "quillora [文書ファイル]"}, {"--version", "Quillora "}};
    for (const Case &c : cases) {
        QProcess editor;
        // No display at all: an answer that needed a window could not come.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(QString::fromLatin1(name));
        editor.setProcessEnvironment(environment);
        editor.start(QStringLiteral(QUILLORA_EXECUTABLE), {QString::fromLatin1(c.option)});
        ASSERT_TRUE(editor.waitForFinished(60000)) << c.option;
        EXPECT_EQ(editor.exitStatus(), QProcess::NormalExit) << c.option;
        EXPECT_EQ(editor.exitCode(), 0) << c.option;
        const QString out = QString::fromUtf8(editor.readAllStandardOutput());
        EXPECT_TRUE(out.contains(QString::fromUtf8(c.expected))) << c.option << ": " << out.toStdString();
        EXPECT_EQ(out.count(u'\n'), 1) << out.toStdString();
        EXPECT_TRUE(editor.readAllStandardError().isEmpty()) << c.option;
    }
}

} // namespace
