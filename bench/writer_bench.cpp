// The writer's commands on big documents, on the real main window: the next match in 50 MB,
// replacing 10,000 matches in 10 MB, and one key typed with the status bar (文字数) shown in
// 50 MB. Each row is timed until the window has answered (posted events and paints delivered).
//   xvfb-run -a build-bench/bench/writer_bench
#include "benchmain.h"
#include "corpus.h"

#include "app/findreplace.h"
#include "app/tquillora.h"
#include "app/writercommands.h"
#include "platform/base/clock.h"
#include "platform/desktop/dialogservice.h"
#include "platform/text/richedit.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr qsizetype kMB = 1000 * 1000;

QString corpusPath(const char *name, const std::function<QByteArray()> &make)
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    const QString path = dir + QStringLiteral("/quillora-writer-bench-") + QString::fromLatin1(name);
    if (!QFile::exists(path))
        corpus::writeFile(path, make());
    return path;
}

// A window with a document open, shown, laid out and idle, its registry store in a temporary folder.
struct Window {
    QTemporaryDir dir;
    ScriptedDialogService dialogs;
    FixedClock clock;
    std::unique_ptr<TQuillora> window;

    explicit Window(const QString &document)
    {
        QuilloraServices services;
        services.dialogs = &dialogs;
        services.clock = &clock;
        services.registryPath = dir.filePath(QStringLiteral("registry.reg"));
        services.arguments = {document};
        services.startInstance = [](const QString &, const QStringList &) {};
        window = std::make_unique<TQuillora>(services);
        window->show();
        (void)QTest::qWaitForWindowExposed(window.get());
        QElapsedTimer t;
        t.start();
        while (!window->Memo1->isLaidOut() && t.elapsed() < 300000)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        answer();
    }
    static void answer()
    {
        QApplication::processEvents();
        QApplication::processEvents();
    }
    void setFind(const QString &find, const QString &replace = {})
    {
        window->findChild<QLineEdit *>(QStringLiteral("FindText"))->setText(find);
        window->findChild<QLineEdit *>(QStringLiteral("ReplaceText"))->setText(replace);
    }
};

// The one match lies at the document's end, the caret at its start: the whole text is searched.
void BM_FindNext50MB(benchmark::State &state)
{
    const QString path = corpusPath("find50-marked.txt", [] {
        QByteArray text = corpus::japaneseText(50 * kMB);
        return text + "\r\nZQXJEND\r\n";
    });
    Window w(path);
    w.setFind(QStringLiteral("zqxjend"));
    for (auto _ : state) {
        QTextCursor c = w.window->Memo1->textCursor();
        c.setPosition(0);
        w.window->Memo1->setTextCursor(c);
        Window::answer();
        QElapsedTimer t;
        t.start();
        w.window->action(QStringLiteral("FindNext1"))->trigger();
        Window::answer();
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
    }
    // The match found is the one at the end.
    state.counters["found_at_end"] = w.window->Memo1->textCursor().selectionEnd()
                                     > w.window->Memo1->document()->characterCount() - 20;
}

// 10,000 matches spread over 10 MB, replaced in one step.
void BM_ReplaceAll10MB(benchmark::State &state)
{
    const QString path = corpusPath("replace10-marked.txt", [] {
        const QByteArray text = corpus::japaneseText(10 * kMB);
        // At line starts, so no marker splits a double-byte character.
        const QList<QByteArray> lines = text.split('\n');
        const qsizetype every = qMax<qsizetype>(1, lines.size() / 10000);
        QByteArray out;
        int markers = 0;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i % every == 0 && markers < 10000) {
                out += "QZXJ";
                ++markers;
            }
            out += lines[i];
            if (i + 1 < lines.size())
                out += '\n';
        }
        return out;
    });
    for (auto _ : state) {
        state.PauseTiming();
        Window w(path);
        w.setFind(QStringLiteral("QZXJ"), QStringLiteral("羽根ペン"));
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        const int replaced = w.window->writer()->findReplace()->replaceAll();
        Window::answer();
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
        state.counters["replaced"] = replaced;
    }
}

// One key in the middle of 50 MB with the status bar counting.
void BM_TypeKeyStatusBar50MB(benchmark::State &state)
{
    const QString path = corpusPath("type50.rtf", [] { return corpus::japaneseRtf(50 * kMB); });
    Window w(path);
    w.window->action(QStringLiteral("StatusBar1"))->trigger();
    Window::answer();
    QTextCursor c = w.window->Memo1->textCursor();
    c.setPosition(w.window->Memo1->document()->characterCount() / 2);
    w.window->Memo1->setTextCursor(c);
    Window::answer();
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        QTest::keyClick(w.window->Memo1, Qt::Key_X);
        Window::answer();
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
    }
}

BENCHMARK(BM_FindNext50MB)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_ReplaceAll10MB)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_TypeKeyStatusBar50MB)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    return runWidgetBenchmarks(argc, argv);
}
