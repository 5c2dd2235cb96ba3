#include "platform/desktop/helpviewer.h"

#include "platform/storage/regularfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>

#ifndef QUILLORA_DATA_FROM_BIN
#define QUILLORA_DATA_FROM_BIN "../share/quillora"
#endif

namespace HelpViewer {

QString locate(const QString &fileName)
{
    const QFileInfo given(fileName);
    if (given.isAbsolute())
        return given.isFile() ? given.absoluteFilePath() : QString();
    const QString executableFolder = QCoreApplication::applicationDirPath();
    // Beside the executable (a build tree), then the data folder of an installed one; never the
    // current folder, where any download may lie under the help file's name.
    const QString folders[] = {executableFolder,
                               QDir::cleanPath(executableFolder + QStringLiteral("/" QUILLORA_DATA_FROM_BIN))};
    for (const QString &folder : folders) {
        const QFileInfo candidate(QDir(folder), fileName);
        if (candidate.isFile())
            return candidate.absoluteFilePath();
    }
    return {};
}

namespace {
QPointer<QTextBrowser> viewer;
} // namespace

void showHelpTopics(const QString &fileName, QWidget *owner)
{
    if (!viewer) {
        // A top-level window of its own: it neither blocks nor follows the editor's window. It
        // does not keep the application running once the editor's window is closed.
        viewer = new QTextBrowser;
        viewer->setAttribute(Qt::WA_DeleteOnClose);
        viewer->setAttribute(Qt::WA_QuitOnClose, false);
        viewer->setObjectName(QStringLiteral("HelpViewer"));
        viewer->setOpenExternalLinks(false);
        viewer->resize(560, 480);
        if (owner)
            viewer->setFont(owner->font());
    }
    viewer->setWindowTitle(QStringLiteral("%1 - ヘルプ").arg(fileName));
    const QString path = locate(fileName);
    // Help is small: a file beyond this is not help (nor is a FIFO or a device under its name).
    constexpr qint64 kLargestHelp = 64 << 20;
    regularfile::Options options;
    options.refuseAbove = kLargestHelp;
    QByteArray bytes;
    if (path.isEmpty() || !regularfile::read(path, bytes, options).isNull()) {
        viewer->setHtml(
            QStringLiteral("<h3>ヘルプ</h3><p>ヘルプファイル「%1」が見つかりません。</p>"
                           "<p>実行ファイルと同じフォルダか、インストールしたデータフォルダに置いてください。</p>")
                .arg(fileName.toHtmlEscaped()));
    } else {
        viewer->setSearchPaths({QFileInfo(path).absolutePath()});
        viewer->setHtml(QString::fromUtf8(bytes));
        // As help viewers do, the caption is the help file's own title when it has one.
        if (!viewer->documentTitle().isEmpty())
            viewer->setWindowTitle(viewer->documentTitle());
    }
    viewer->show();
    viewer->raise();
}

void closeViewer()
{
    if (viewer)
        viewer->close();
}

} // namespace HelpViewer
