// Memory and time of a picture too big to show: a document holding a 200 MB hex PNG group is
// opened in the editor, drawn and saved. The picture shows as a placeholder and is written back
// byte for byte; the counters give the process's peak memory above the file's own size (the
// document keeps the group once, so about one file size is expected, never a multiple of it).
// Run: cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLORA_BENCH=ON
// && cmake --build build-bench -j2 && build-bench/bench/picture_bench
#include "platform/formats/rtf/reader.h"
#include "platform/formats/rtf/writer.h"
#include "platform/text/richedit.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

namespace {

constexpr qsizetype kHexBytes = 200 * 1000 * 1000;

// The peak resident memory of the process so far, in megabytes.
double peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

QByteArray hugePictureRtf()
{
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg932\\deff0{\\fonttbl{\\f0\\fnil\\fcharset128 MS Mincho;}}\\pard "
                     "before {\\pict\\pngblip\\picw100000\\pich100000\\picwgoal15000\\pichgoal15000\r\n"
                     "89504e470d0a1a0a";
    const qsizetype start = rtf.size();
    rtf.resize(start + kHexBytes);
    char *d = rtf.data() + start;
    for (qsizetype i = 0; i < kHexBytes; ++i)
        d[i] = (i % 129 == 128) ? '\n' : "0123456789abcdef"[i % 16];
    rtf += "} after\\par}";
    return rtf;
}

void BM_HugePictureOpenDrawSave(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("huge.rtf"));
    {
        const QByteArray rtf = hugePictureRtf();
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(rtf);
    }
    const double fileMegabytes = QFile(path).size() / (1024.0 * 1024.0);
    const double before = peakMegabytes();
    qint64 written = 0;
    for (auto _ : state) {
        RichEdit edit;
        edit.resize(600, 400);
        edit.loadFromFile(path);
        edit.viewport()->grab();
        written = rtf::write(*edit.document()).size();
        benchmark::DoNotOptimize(written);
    }
    state.counters["file_MB"] = fileMegabytes;
    state.counters["peak_over_start_MB"] = peakMegabytes() - before;
    state.counters["written_MB"] = written / (1024.0 * 1024.0);
}

BENCHMARK(BM_HugePictureOpenDrawSave)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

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
