// The recovery copy of a large document: what it costs the main thread in all (the time) and in
// its longest step (longest_step_ms: what a key can wait), the slowest key typed while the copy
// is taken and written (key_ms: the key with the editor's own work for it), and how long until
// the copy is on disk.
// Run: scripts/build.sh build-bench -DCMAKE_BUILD_TYPE=Release -DQUILLORA_BENCH=ON
// && build-bench/bench/recovery_bench
#include "benchmain.h"
#include "corpus.h"
#include "document/recoverycopy.h"
#include "document/recoverystore.h"
#include "platform/text/richedit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <memory>

namespace {

// The editor with a generated Japanese RTF document of about mb megabytes, read once.
RichEdit &editorWith(int mb)
{
    // Left to the end of the process: destroyed after the application they would crash.
    static auto *editors = new std::map<int, std::unique_ptr<RichEdit>>;
    static auto *dir = new QTemporaryDir;
    auto &edit = (*editors)[mb];
    if (!edit) {
        const QString path = dir->filePath(QStringLiteral("bench%1.rtf").arg(mb));
        corpus::writeFile(path, corpus::japaneseRtf(qsizetype(mb) * 1000 * 1000));
        edit = std::make_unique<RichEdit>();
        edit->resize(800, 600);
        edit->show();
        edit->loadFromFile(path);
        edit->completeLoad();
        QApplication::processEvents();
    }
    return *edit;
}

void BM_RecoveryCopy(benchmark::State &state)
{
    RichEdit &edit = editorWith(int(state.range(0)));
    QTemporaryDir dir;
    RecoveryCopy copy(
        dir.filePath(QStringLiteral("recovery")),
        [&edit] { return static_cast<const QTextDocument *>(edit.document()); },
        [] {
            recovery::CopyInfo info;
            info.path = QStringLiteral("/bench/doc.rtf");
            info.time = QDateTime::currentDateTimeUtc();
            return info;
        });
    QSignalSpy written(&copy, &RecoveryCopy::written);
    double worstKeyMs = 0;
    double writeMs = 0;
    double longestStepMs = 0;
    for (auto _ : state) {
        QElapsedTimer whole;
        whole.start();
        copy.copyNow();
        // Keys while the copy is taken and on its way to the disk, each with the step of the
        // copy that runs before it.
        const int before = int(written.count());
        QElapsedTimer deadline;
        deadline.start();
        while (written.count() == before && deadline.elapsed() < 300000) {
            QElapsedTimer key;
            key.start();
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("あ"));
            QApplication::sendEvent(&edit, &press);
            QApplication::processEvents();
            worstKeyMs = std::max(worstKeyMs, double(key.nsecsElapsed()) / 1e6);
            written.wait(20);
        }
        if (written.count() == before)
            state.SkipWithError("the copy was not written");
        state.SetIterationTime(double(copy.lastSnapshotNanoseconds()) / 1e9);
        longestStepMs = std::max(longestStepMs, double(copy.longestStepNanoseconds()) / 1e6);
        writeMs = double(whole.nsecsElapsed()) / 1e6;
    }
    state.counters["key_ms"] = worstKeyMs;
    state.counters["longest_step_ms"] = longestStepMs;
    state.counters["copy_on_disk_ms"] = writeMs;
    state.counters["MB"] = double(state.range(0));
}

BENCHMARK(BM_RecoveryCopy)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    return runWidgetBenchmarks(argc, argv);
}
