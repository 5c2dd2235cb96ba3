// Reading the per-user registry store when other programs have filled it: 20,000 keys of their
// own (or 20,000 values in one key) beside the editor's. The first row parses the file; the
// second is what a start of the editor reads from it (the four startup values and the six
// recent files), each read after the file changed. Run: build-bench/bench/registry_bench
#include "platform/storage/registry.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

QByteArray store(int count, bool asKeys)
{
    QByteArray out = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\pimko\\Quillora\\std]\n\"BackColor\"=\"16777215\"\n"
                     "\"FontSize\"=\"12\"\n\"FontColor\"=\"0\"\n\"Font\"=\"ＭＳ 明朝\"\n\n"
                     "[HKEY_CURRENT_USER\\Software\\pimko\\Quillora\\histry]\n\"File_1\"=\"/home/user/a.rtf\"\n\n";
    if (!asKeys)
        out += "[HKEY_CURRENT_USER\\Software\\Other\\Settings]\n";
    for (int i = 0; i < count; ++i) {
        const QByteArray n = QByteArray::number(i);
        if (asKeys)
            out += "[HKEY_CURRENT_USER\\Software\\Other\\Key" + n + "]\n\"Value\"=\"text " + n + "\"\n";
        else
            out += "\"Value" + n + "\"=\"text " + n + "\"\n";
    }
    return out;
}

void BM_RegistryParse(benchmark::State &state)
{
    const QByteArray bytes = store(static_cast<int>(state.range(0)), state.range(1) == 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(RegistryStore::parse(bytes));
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

void BM_RegistryStartupReads(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("registry.reg"));
    {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(store(static_cast<int>(state.range(0)), state.range(1) == 1));
    }
    const QString std = QStringLiteral("Software\\pimko\\Quillora\\std");
    const QString histry = QStringLiteral("Software\\pimko\\Quillora\\histry");
    long long stamp = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Another version of the file: nothing read before may be reused.
        const timespec times[2] = {{++stamp, 0}, {stamp, 0}};
        ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
        state.ResumeTiming();
        RegistryStore registry(path);
        for (const char *name : {"BackColor", "FontSize", "FontColor", "Font"})
            benchmark::DoNotOptimize(registry.readString(std, QString::fromLatin1(name)));
        for (int i = 1; i <= 6; ++i)
            benchmark::DoNotOptimize(registry.readString(histry, QStringLiteral("File_%1").arg(i)));
    }
}

} // namespace

// Second argument: 1 for separate keys, 0 for values of one key.
BENCHMARK(BM_RegistryParse)
    ->ArgNames({"count", "keys"})
    ->Args({10000, 1})
    ->Args({20000, 1})
    ->Args({20000, 0})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegistryStartupReads)
    ->ArgNames({"count", "keys"})
    ->Args({20000, 1})
    ->Args({20000, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_MAIN();
