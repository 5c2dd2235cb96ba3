// Throughput of the document files: a 10 MB Japanese RTF (Shift_JIS \'xx escapes, a change of
// character format every few words) and a 10 MB Shift_JIS text file, generated in a temporary
// folder. Run: cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLORA_BENCH=ON
// && cmake --build build-bench -j2 && build-bench/bench/documentio_bench
#include "platform/codec.h"
#include "platform/documentio.h"
#include "platform/richedit.h"
#include "platform/rtf/reader.h"
#include "platform/rtf/writer.h"

#include <QFile>
#include <QApplication>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextEdit>

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

namespace {

constexpr qsizetype kTarget = 10 * 1000 * 1000;

const QString kWords = QStringLiteral(
    "日本語 文書 表示 ソフト 予定 能力 東京 大阪 春夏秋冬 ひらがな カタカナ ｶﾀｶﾅ 漢字 試験 結果 "
    "今日 明日 天気 晴れ 雨 会議 資料 作成 確認 変更 保存 読込 Quillora RTF 2024 年 月 日 、 。");

QStringList words()
{
    return kWords.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

QByteArray escaped(const QString &word)
{
    QByteArray out;
    for (const char c : codec::toCp932(word)) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            out += c;
        } else {
            static const char hex[] = "0123456789abcdef";
            out += "\\'";
            out += hex[b >> 4];
            out += hex[b & 0xF];
        }
    }
    return out;
}

QByteArray makeRtf()
{
    const QStringList list = words();
    QList<QByteArray> escapedWords;
    for (const QString &w : list)
        escapedWords << escaped(w);
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg932\\deff0\\deflang1033\\deflangfe1041{\\fonttbl{\\f0\\fnil\\fcharset128 "
                     + escaped(QStringLiteral("ＭＳ Ｐゴシック")) + ";}{\\f1\\fnil\\fcharset128 " + escaped(QStringLiteral("ＭＳ 明朝"))
                     + ";}}\r\n{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}\r\n\\viewkind4\\uc1\\pard\\lang1041\\f0\\fs20 ";
    rtf.reserve(kTarget + 4096);
    std::mt19937 rng(42);
    const char *changes[] = {"\\b ", "\\b0 ", "\\i ", "\\i0 ", "\\cf1 ", "\\cf0 ", "\\fs24 ", "\\fs20 ", "\\f1 ", "\\f0 ", "\\ul ", "\\ulnone "};
    int sinceChange = 0;
    int sincePar = 0;
    while (rtf.size() < kTarget) {
        rtf += escapedWords[rng() % escapedWords.size()];
        if (++sinceChange >= 3 + static_cast<int>(rng() % 4)) {
            rtf += changes[rng() % std::size(changes)];
            sinceChange = 0;
        }
        if (++sincePar >= 60) {
            rtf += "\\par\r\n";
            sincePar = 0;
        }
    }
    rtf += "\\par\r\n}\r\n";
    return rtf;
}

QByteArray makeText()
{
    const QStringList list = words();
    std::mt19937 rng(43);
    QByteArray out;
    out.reserve(kTarget + 4096);
    while (out.size() < kTarget) {
        QString line;
        for (int i = 0; i < 20; ++i)
            line += list[rng() % list.size()];
        out += codec::toCp932(line) + "\r\n";
    }
    return out;
}

struct Corpus {
    QTemporaryDir dir;
    QByteArray rtf;
    QByteArray text;
    QString rtfPath;
    QString textPath;
    QString outPath;

    Corpus() : rtf(makeRtf()), text(makeText())
    {
        rtfPath = dir.filePath(QStringLiteral("bench.rtf"));
        textPath = dir.filePath(QStringLiteral("bench.txt"));
        outPath = dir.filePath(QStringLiteral("out"));
        QFile r(rtfPath);
        r.open(QIODevice::WriteOnly);
        r.write(rtf);
        QFile t(textPath);
        t.open(QIODevice::WriteOnly);
        t.write(text);
    }
};

Corpus &corpus()
{
    static Corpus c;
    return c;
}

void BM_RtfRead(benchmark::State &state)
{
    const QByteArray &rtf = corpus().rtf;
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
        edit->loadFromFile(corpus().rtfPath);
        edit->viewport()->repaint();
        state.PauseTiming();
        edit.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(corpus().rtf.size()) * state.iterations());
}

void BM_RtfWrite(benchmark::State &state)
{
    QTextDocument doc;
    rtf::read(corpus().rtf, doc);
    qsizetype size = 0;
    for (auto _ : state) {
        const QByteArray out = rtf::write(doc);
        size = out.size();
        benchmark::DoNotOptimize(out.constData());
    }
    state.SetBytesProcessed(static_cast<int64_t>(size) * state.iterations());
}

void BM_TextLoad(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto doc = std::make_unique<QTextDocument>();
        state.ResumeTiming();
        documentio::load(corpus().textPath, *doc);
        state.PauseTiming();
        doc.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(corpus().text.size()) * state.iterations());
}

void BM_TextSave(benchmark::State &state)
{
    QTextDocument doc;
    documentio::load(corpus().textPath, doc);
    for (auto _ : state)
        documentio::save(corpus().outPath, doc, true);
    state.SetBytesProcessed(static_cast<int64_t>(QFile(corpus().outPath).size()) * state.iterations());
}

void BM_RtfSave(benchmark::State &state)
{
    QTextDocument doc;
    rtf::read(corpus().rtf, doc);
    for (auto _ : state)
        documentio::save(corpus().outPath, doc, false);
    state.SetBytesProcessed(static_cast<int64_t>(QFile(corpus().outPath).size()) * state.iterations());
}

BENCHMARK(BM_RtfRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RtfLoadIntoEditor)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RtfWrite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RtfSave)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TextLoad)->Unit(benchmark::kMillisecond)->UseRealTime();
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
