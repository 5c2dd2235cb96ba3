// Throughput of the document files: a 10 MB Japanese RTF (Shift_JIS \'xx escapes, a change of
// character format every few words) and a 10 MB Shift_JIS text file, generated in a temporary
// folder. Run: cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLORA_BENCH=ON
// && cmake --build build-bench -j2 && build-bench/bench/documentio_bench
#include "corpus.h"
#include "platform/formats/documentio.h"
#include "platform/formats/rtf/reader.h"
#include "platform/formats/rtf/writer.h"
#include "platform/text/richedit.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextEdit>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr qsizetype kTarget = 10 * 1000 * 1000;

struct Corpus {
    QTemporaryDir dir;
    QByteArray rtf;
    QByteArray text;
    QString rtfPath;
    QString textPath;
    QString outPath;

    Corpus() : rtf(corpus::japaneseRtf(kTarget)), text(corpus::japaneseText(kTarget))
    {
        rtfPath = dir.filePath(QStringLiteral("bench.rtf"));
        textPath = dir.filePath(QStringLiteral("bench.txt"));
        outPath = dir.filePath(QStringLiteral("out"));
        corpus::writeFile(rtfPath, rtf);
        corpus::writeFile(textPath, text);
    }
};

Corpus &files()
{
    static Corpus c;
    return c;
}

void BM_RtfRead(benchmark::State &state)
{
    const QByteArray &rtf = files().rtf;
    for (auto _ : state) {
        state.PauseTiming();
        auto doc = std::make_unique<QTextDocument>();
        state.ResumeTiming();
        rtf::read(rtf, *doc);
        state.PauseTiming();
        state.counters["blocks"] = doc->blockCount();
        doc.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(rtf.size()) * state.iterations());
}

// As the editor loads a file: into a shown Memo1, until the first screen is painted. The rest
// of the layout then goes on in steps while the window stays responsive.
void BM_RtfLoadIntoEditor(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto edit = std::make_unique<RichEdit>();
        edit->resize(435, 270);
        edit->show();
        QApplication::processEvents();
        state.ResumeTiming();
        edit->loadFromFile(files().rtfPath);
        edit->viewport()->repaint();
        state.PauseTiming();
        edit.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(files().rtf.size()) * state.iterations());
}

void BM_RtfWrite(benchmark::State &state)
{
    QTextDocument doc;
    rtf::read(files().rtf, doc);
    qsizetype size = 0;
    for (auto _ : state) {
        const QByteArray out = rtf::write(doc);
        size = out.size();
        benchmark::DoNotOptimize(out.constData());
    }
    state.SetBytesProcessed(static_cast<int64_t>(size) * state.iterations());
}

// Argument 0: the whole file; 1: what the editor waits for before its first screen (the file
// read in two parts: its first lines decoded and built, the rest left as bytes).
void BM_TextLoad(benchmark::State &state)
{
    const bool firstPart = state.range(0) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto doc = std::make_unique<QTextDocument>();
        documentio::PendingText rest;
        state.ResumeTiming();
        documentio::load(files().textPath, *doc, nullptr, firstPart ? &rest : nullptr);
        state.PauseTiming();
        doc.reset();
        rest = {};
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(files().text.size()) * state.iterations());
}

void BM_TextSave(benchmark::State &state)
{
    QTextDocument doc;
    documentio::load(files().textPath, doc);
    for (auto _ : state)
        documentio::save(files().outPath, doc, true);
    state.SetBytesProcessed(static_cast<int64_t>(QFile(files().outPath).size()) * state.iterations());
}

void BM_RtfSave(benchmark::State &state)
{
    QTextDocument doc;
    rtf::read(files().rtf, doc);
    for (auto _ : state)
        documentio::save(files().outPath, doc, false);
    state.SetBytesProcessed(static_cast<int64_t>(QFile(files().outPath).size()) * state.iterations());
}

BENCHMARK(BM_RtfRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RtfLoadIntoEditor)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RtfWrite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RtfSave)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TextLoad)->ArgName("first_part")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TextSave)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
