// Several real editor processes sharing one registry store.
#include "document/recentfiles.h"
#include "platform/storage/registry.h"
#include "support/testdata.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

QSet<QString> recentPaths(const QString &storePath)
{
    QSet<QString> paths;
    const RegistryStore store(storePath);
    for (int entry = 1; entry <= recentfiles::kListSize; ++entry) {
        const QString path = store.readString(recentfiles::kHistoryKey, recentfiles::valueName(entry));
        if (!path.isEmpty())
            paths.insert(path);
    }
    return paths;
}

std::string sorted(const QSet<QString> &paths)
{
    QStringList list(paths.begin(), paths.end());
    list.sort();
    return list.join(u' ').toStdString();
}

// Three editors started at once, each with its own document, each add their document to the
// recent files while the others do the same; no addition may be lost. A few rounds, since a
// lost addition needs the writes to meet.
TEST(EditorInstances, StartedTogetherTheyKeepEveryRecentFile)
{
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("HOME"), dir.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
        const QString storePath = dir.filePath(QStringLiteral("config/pimko/registry.reg"));

        QSet<QString> documents;
        std::vector<std::unique_ptr<QProcess>> editors;
        for (int i = 1; i <= 3; ++i) {
            const QString document = dir.filePath(QStringLiteral("document%1.rtf").arg(i));
            writeFileBytes(document, "{\\rtf1\\ansi text}");
            documents.insert(document);
        }
        for (const QString &document : documents) {
            auto editor = std::make_unique<QProcess>();
            editor->setProcessEnvironment(env);
            editor->setWorkingDirectory(dir.path());
            editor->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            editor->start(QStringLiteral(QUILLORA_EXECUTABLE), {document});
            editors.push_back(std::move(editor));
        }
        for (auto &editor : editors)
            ASSERT_TRUE(editor->waitForStarted(30000));

        // Every editor adds its document while it starts; one that was lost never comes back,
        // so the wait ends with the time-out only when the test fails.
        QElapsedTimer timer;
        timer.start();
        QSet<QString> listed;
        while ((listed = recentPaths(storePath)) != documents && timer.elapsed() < 120000) {
            for (auto &editor : editors)
                ASSERT_EQ(editor->state(), QProcess::Running) << "an editor ended early";
            QThread::msleep(50);
        }
        for (auto &editor : editors) {
            editor->kill();
            editor->waitForFinished(30000);
        }
        ASSERT_EQ(sorted(listed), sorted(documents));
    }
}

} // namespace
