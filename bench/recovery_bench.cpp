// The recovery copy of a large document: what it costs the main thread (the time typing waits
// while a copy is taken) and how long a key takes while the copy is written on its own thread.
// Run: scripts/build.sh build-bench -DCMAKE_BUILD_TYPE=Release -DQUILLORA_BENCH=ON
// && build-bench/bench/recovery_bench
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
    static std::map<int, std::unique_ptr<RichEdit>> editors;
    static QTemporaryDir dir;
    auto &edit = editors[mb];
    if (!edit) {
        const QString path = dir.filePath(QStringLiteral("bench%1.rtf").arg(mb));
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
    for (auto _ : state) {
        QElapsedTimer whole;
        whole.start();
        copy.copyNow();
        state.SetIterationTime(double(copy.lastSnapshotNanoseconds()) / 1e9);
        // A key while the copy is on its way to the disk.
        QElapsedTimer key;
        key.start();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("あ"));
        QApplication::sendEvent(&edit, &press);
        QApplication::processEvents();
        worstKeyMs = std::max(worstKeyMs, double(key.nsecsElapsed()) / 1e6);
        if (!written.wait(300000))
            state.SkipWithError("the copy was not written");
        writeMs = double(whole.nsecsElapsed()) / 1e6;
    }
    state.counters["key_ms"] = worstKeyMs;
    state.counters["copy_on_disk_ms"] = writeMs;
    state.counters["MB"] = double(state.range(0));
}

BENCHMARK(BM_RecoveryCopy)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM") && !qEnvironmentVariableIsSet("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
