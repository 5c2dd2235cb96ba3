// How the editor answers a user with big documents: key events sent to a shown Memo1, timed
// until the window has painted its answer, wall clock and CPU of the process. Every row runs on
// the big document and on an empty one (or the many-paragraph document), side by side.
//
// Run it on an X display so that the X11 primary selection takes part, which the offscreen
// platform does not have:
//   xvfb-run -a -s "-screen 0 1024x768x24" build-bench/bench/editor_bench
// Peak memory (peak_mb) is the process's own peak, so read it from a run of one row alone
// (--benchmark_filter=...).
#include "benchmain.h"
#include "corpus.h"
#include "platform/text/richedit.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <optional>
#include <vector>

namespace {

constexpr qsizetype kMB = 1000 * 1000;

double cpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Wall clock and process CPU since start().
class Meter {
public:
    Meter() { start(); }
    void start()
    {
        m_wall.start();
        m_cpu = cpuMs();
    }
    double wallMs() const { return m_wall.nsecsElapsed() / 1e6; }
    double cpuUsedMs() const { return cpuMs() - m_cpu; }

private:
    QElapsedTimer m_wall;
    double m_cpu = 0;
};

double statusMb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

// The documents, written once into a temporary folder.
enum Doc {
    Empty,
    Rtf10,
    Rtf50,
    Text10,
    Blob5,       // 5 MB of ASCII without blanks, one paragraph
    Japanese5,   // 5 MB of Japanese RTF, one paragraph
    Blob1NoWrap, // 1 MB of ASCII without blanks, one paragraph, shown without word wrap
    Lines5000,   // 5,000 lines of Japanese text
    Text50,      // 50 MB of Shift_JIS text, shown with word wrap
    Paras1M,     // 1,000,000 short lines of text
    Feeds5,      // 5 MB of line feeds
    Pars5M,      // 5,000,000 empty paragraphs of RTF
    Lines256,    // 256 MB of 80-character lines (QUILLORA_BENCH_BIG_MB sets another size)
};

struct DocInfo {
    const char *name;
    bool wrap;
};

const DocInfo kDocs[] = {
    {"empty", false},  {"rtf10", false},       {"rtf50", false},     {"txt10", false}, {"blob5", true},
    {"jpar5", true},   {"blob1nowrap", false}, {"lines5000", false}, {"txt50", true},  {"paras1m", false},
    {"feeds5", false}, {"pars5m", false},      {"lines256", false},
};

bool isText(Doc doc)
{
    return doc == Text10 || doc == Lines5000 || doc == Text50 || doc == Paras1M || doc == Feeds5 || doc == Lines256;
}

QString docPath(Doc doc)
{
    static QTemporaryDir dir;
    if (doc == Empty)
        return {};
    const QString path = dir.filePath(QString::fromLatin1(kDocs[doc].name)
                                      + (isText(doc) ? QStringLiteral(".txt") : QStringLiteral(".rtf")));
    if (!QFile::exists(path)) {
        QByteArray bytes;
        switch (doc) {
        case Rtf10: bytes = corpus::japaneseRtf(10 * kMB); break;
        case Rtf50: bytes = corpus::japaneseRtf(50 * kMB); break;
        case Text10: bytes = corpus::japaneseText(10 * kMB); break;
        case Blob5: bytes = corpus::asciiBlobRtf(5 * 1024 * 1024); break;
        case Japanese5: bytes = corpus::japaneseRtf(5 * kMB, false); break;
        case Blob1NoWrap: bytes = corpus::asciiBlobRtf(1024 * 1024); break;
        case Lines5000: bytes = corpus::japaneseLines(5000); break;
        case Text50: bytes = corpus::japaneseText(50 * kMB); break;
        case Paras1M: bytes = corpus::asciiLines(1000 * 1000, 10); break;
        case Feeds5: bytes = corpus::asciiLines(5 * kMB, 0); break;
        case Pars5M: bytes = corpus::emptyParagraphsRtf(5 * kMB); break;
        case Lines256: {
            const qsizetype mb = qEnvironmentVariableIsSet("QUILLORA_BENCH_BIG_MB")
                                     ? qEnvironmentVariableIntValue("QUILLORA_BENCH_BIG_MB")
                                     : 256;
            bytes = corpus::asciiLines(mb * kMB / 81, 80);
            break;
        }
        case Empty: break;
        }
        corpus::writeFile(path, bytes);
    }
    return path;
}

// Runs the event loop until the process has been idle (under 5 % of a core) for 300 ms; returns
// the milliseconds until that quiet stretch began, or -1 after timeoutMs.
// Runs the event loop for ms milliseconds, sleeping while there is nothing to do.
void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

double waitIdle(int timeoutMs = 180000)
{
    QElapsedTimer total;
    total.start();
    for (;;) {
        const double startedAt = total.nsecsElapsed() / 1e6;
        const double cpu = cpuMs();
        runFor(300);
        if (cpuMs() - cpu < 15)
            return startedAt;
        if (total.elapsed() > timeoutMs)
            return -1;
    }
}

// Delivers what is pending: posted events, and so the paint of what changed.
void answer()
{
    QApplication::processEvents();
    QApplication::processEvents();
}

std::unique_ptr<RichEdit> shownEditor(Doc doc)
{
    auto edit = std::make_unique<RichEdit>();
    edit->resize(435, 270);
    edit->setWordWrap(kDocs[doc].wrap);
    edit->show();
    (void)QTest::qWaitForWindowExposed(edit.get());
    edit->activateWindow();
    edit->setFocus();
    answer();
    return edit;
}

// A shown editor with the document loaded and the process idle again.
std::unique_ptr<RichEdit> openedEditor(Doc doc, bool wrap)
{
    auto edit = shownEditor(doc);
    edit->setWordWrap(wrap);
    if (doc != Empty)
        edit->loadFromFile(docPath(doc));
    waitIdle();
    return edit;
}
std::unique_ptr<RichEdit> openedEditor(Doc doc)
{
    return openedEditor(doc, kDocs[doc].wrap);
}

void caretAt(RichEdit *edit, int position)
{
    QTextCursor cursor = edit->textCursor();
    cursor.setPosition(position);
    edit->setTextCursor(cursor);
    answer();
}

void typeKey(RichEdit *edit)
{
    QTest::keyClick(edit, Qt::Key_X);
}

// The row's documents, each as a benchmark argument, so that they print side by side.
void withDocs(benchmark::internal::Benchmark *b, std::initializer_list<Doc> docs)
{
    b->ArgName("doc");
    for (Doc d : docs)
        b->Arg(d);
    b->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
}

void label(benchmark::State &state)
{
    state.SetLabel(kDocs[state.range(0)].name);
}

// Ctrl+A: the whole document selected and offered as the X11 primary selection.
void BM_SelectAll(benchmark::State &state)
{
    const Doc doc = static_cast<Doc>(state.range(0));
    auto edit = openedEditor(doc);
    std::vector<double> wall, cpu;
    for (auto _ : state) {
        for (int i = 0; i < 5; ++i) {
            caretAt(edit.get(), 0);
            waitIdle();
            Meter meter;
            QTest::keyClick(edit.get(), Qt::Key_A, Qt::ControlModifier);
            answer();
            wall.push_back(meter.wallMs());
            cpu.push_back(meter.cpuUsedMs());
        }
        state.SetIterationTime(*std::min_element(wall.begin(), wall.end()) / 1e3);
    }
    std::sort(cpu.begin(), cpu.end());
    state.counters["cpu_ms"] = cpu[cpu.size() / 2];
    state.counters["primary"] = QApplication::clipboard()->supportsSelection() ? 1 : 0;
    label(state);
}

// B on everything: Ctrl+A, then bold; "answer" is until the window has painted and takes input
// again, "settled" until the layout has finished and the process is idle.
void BM_BoldAll(benchmark::State &state)
{
    const Doc doc = static_cast<Doc>(state.range(0));
    auto edit = openedEditor(doc);
    caretAt(edit.get(), edit->document()->characterCount() / 2);
    QTest::keyClick(edit.get(), Qt::Key_A, Qt::ControlModifier);
    waitIdle();
    double settled = 0;
    double cpu = 0;
    for (auto _ : state) {
        Meter meter;
        edit->setSelStyle(TextAttributes::Bold);
        answer();
        state.SetIterationTime(meter.wallMs() / 1e3);
        cpu = meter.cpuUsedMs();
        settled = waitIdle() < 0 ? -1 : meter.wallMs() - 300;
    }
    state.counters["cpu_ms"] = cpu;
    state.counters["settled_ms"] = settled;
    label(state);
}

// One key at a time in the middle of the document, each until its paint: median and slowest.
void BM_TypeKey(benchmark::State &state)
{
    const Doc doc = static_cast<Doc>(state.range(0));
    auto edit = openedEditor(doc);
    caretAt(edit.get(), edit->document()->characterCount() / 2);
    waitIdle();
    std::vector<double> wall, cpu;
    for (auto _ : state) {
        for (int i = 0; i < 40; ++i) {
            Meter meter;
            typeKey(edit.get());
            answer();
            wall.push_back(meter.wallMs());
            cpu.push_back(meter.cpuUsedMs());
        }
        std::sort(wall.begin(), wall.end());
        state.SetIterationTime(wall[wall.size() / 2] / 1e3);
    }
    std::sort(cpu.begin(), cpu.end());
    state.counters["median_ms"] = wall[wall.size() / 2];
    state.counters["slowest_ms"] = wall.back();
    state.counters["cpu_median_ms"] = cpu[cpu.size() / 2];
    label(state);
}

// Twenty keys typed faster than the window answers: until the paint after the last one.
void BM_Type20Keys(benchmark::State &state)
{
    const Doc doc = static_cast<Doc>(state.range(0));
    auto edit = openedEditor(doc);
    caretAt(edit.get(), edit->document()->characterCount() / 2);
    waitIdle();
    for (auto _ : state) {
        Meter meter;
        for (int i = 0; i < 20; ++i) {
            QApplication::postEvent(edit.get(),
                                    new QKeyEvent(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x")));
            QApplication::postEvent(edit.get(),
                                    new QKeyEvent(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, QStringLiteral("x")));
        }
        answer();
        state.SetIterationTime(meter.wallMs() / 1e3);
        state.counters["cpu_ms"] = meter.cpuUsedMs();
    }
    label(state);
}

// Open: the first screen painted, then the rest laid out until the process is idle, then one key
// in the middle of the document.
// The wall time at which a widget's first paint after start() has been drawn and flushed: taken
// by a call queued when the paint begins, which runs once the paint is done.
class PaintClock : public QObject {
public:
    explicit PaintClock(QWidget *widget) : m_widget(widget) { widget->installEventFilter(this); }
    void start() { m_meter.start(), m_paintedMs = -1, m_seen = false; }
    double paintedMs() const { return m_paintedMs; }
    // The process's CPU from start() until the paint began.
    double cpuBeforePaintMs() const { return m_cpuBeforePaintMs; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_widget && event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            m_cpuBeforePaintMs = m_meter.cpuUsedMs();
            QMetaObject::invokeMethod(
                this, [this] { m_paintedMs = m_meter.wallMs(); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    QWidget *m_widget;
    Meter m_meter;
    double m_paintedMs = -1;
    double m_cpuBeforePaintMs = -1;
    bool m_seen = false;
};

// The longest time the event loop went without a turn while it runs: how long the window would
// leave the window manager's ping and its repaints unanswered.
class StallClock : public QObject {
public:
    StallClock()
    {
        m_tick.setInterval(1);
        connect(&m_tick, &QTimer::timeout, this, [this] {
            m_longestMs = std::max(m_longestMs, m_since.nsecsElapsed() / 1e6);
            m_since.start();
        });
        m_since.start();
        m_tick.start();
    }
    double longestMs() { return std::max(m_longestMs, m_since.nsecsElapsed() / 1e6); }

private:
    QTimer m_tick;
    QElapsedTimer m_since;
    double m_longestMs = 0;
};

void BM_Open(benchmark::State &state)
{
    const Doc doc = static_cast<Doc>(state.range(0));
    const QString path = docPath(doc);
    for (auto _ : state) {
        auto edit = shownEditor(doc);
        PaintClock paint(edit->viewport());
        Meter meter;
        paint.start();
        std::optional<StallClock> stalls(std::in_place);
        if (!path.isEmpty())
            edit->loadFromFile(path);
        answer();
        const double stall = stalls->longestMs();
        stalls.reset();
        // "first paint": the first screen drawn; "answer": until the window takes input again
        // (a large text file's remaining lines are added in between).
        const double answered = meter.wallMs();
        const double firstPaint = paint.paintedMs() < 0 ? answered : paint.paintedMs();
        state.SetIterationTime(firstPaint / 1e3);
        const double idle = waitIdle();
        const double settled = idle < 0 ? -1 : answered + idle;
        caretAt(edit.get(), edit->document()->characterCount() / 2);
        waitIdle();
        Meter key;
        typeKey(edit.get());
        answer();
        state.counters["first_paint_ms"] = firstPaint;
        state.counters["answer_ms"] = answered;
        state.counters["stall_ms"] = stall;
        state.counters["settled_ms"] = settled;
        state.counters["key_ms"] = key.wallMs();
        state.counters["rss_mb"] = statusMb("VmRSS:");
        state.counters["peak_mb"] = statusMb("VmHWM:");
    }
    label(state);
}

// A key and Ctrl+End while the rest of the document is still being laid out; the time from the
// start of the load until the process is idle, and how busy it is in the two seconds after.
void BM_InputDuringLayout(benchmark::State &state)
{
    const Doc doc = static_cast<Doc>(state.range(0));
    const QString path = docPath(doc);
    for (auto _ : state) {
        auto edit = shownEditor(doc);
        Meter meter;
        if (!path.isEmpty())
            edit->loadFromFile(path);
        answer();
        typeKey(edit.get());
        QTest::keyClick(edit.get(), Qt::Key_End, Qt::ControlModifier);
        answer();
        const double idle = waitIdle(180000);
        state.SetIterationTime(meter.wallMs() / 1e3);
        state.counters["settled_ms"] = idle < 0 ? -1 : meter.wallMs() - 300;
        Meter after;
        runFor(2000);
        state.counters["idle_cpu_pct"] = after.cpuUsedMs() / after.wallMs() * 100;
        state.counters["at_end"] = edit->textCursor().atEnd() ? 1 : 0;
    }
    label(state);
}

// 5,000 lines selected and set to 1638 points, as typed into the size box.
void BM_Size1638(benchmark::State &state)
{
    const Doc doc = static_cast<Doc>(state.range(0));
    auto edit = openedEditor(doc, state.range(1) != 0);
    QTest::keyClick(edit.get(), Qt::Key_A, Qt::ControlModifier);
    waitIdle();
    for (auto _ : state) {
        Meter meter;
        edit->setSelSize(1638);
        answer();
        state.SetIterationTime(meter.wallMs() / 1e3);
        state.counters["cpu_ms"] = meter.cpuUsedMs();
        const double idle = waitIdle();
        state.counters["settled_ms"] = idle < 0 ? -1 : meter.wallMs() - 300;
        state.counters["size"] = edit->selAttributes().size;
    }
    state.SetLabel(
        QStringLiteral("%1 wrap %2").arg(QString::fromLatin1(kDocs[doc].name)).arg(state.range(1)).toStdString());
}

// Return in the middle of the document, and Backspace joining the paragraphs again: the key's
// wall time until its paint, and the CPU it took (median of ten).
void BM_Return(benchmark::State &state)
{
    const Doc doc = static_cast<Doc>(state.range(0));
    auto edit = openedEditor(doc);
    const QTextBlock middle = edit->document()->findBlockByNumber(edit->document()->blockCount() / 2);
    caretAt(edit.get(), middle.position());
    waitIdle();
    std::vector<double> wall, cpu, joinWall, joinCpu;
    for (auto _ : state) {
        for (int i = 0; i < 10; ++i) {
            Meter meter;
            QTest::keyClick(edit.get(), Qt::Key_Return);
            answer();
            wall.push_back(meter.wallMs());
            cpu.push_back(meter.cpuUsedMs());
            meter.start();
            QTest::keyClick(edit.get(), Qt::Key_Backspace);
            answer();
            joinWall.push_back(meter.wallMs());
            joinCpu.push_back(meter.cpuUsedMs());
        }
        for (auto *v : {&wall, &cpu, &joinWall, &joinCpu})
            std::sort(v->begin(), v->end());
        state.SetIterationTime(wall[wall.size() / 2] / 1e3);
    }
    state.counters["return_ms"] = wall[wall.size() / 2];
    state.counters["return_cpu_ms"] = cpu[cpu.size() / 2];
    state.counters["join_ms"] = joinWall[joinWall.size() / 2];
    state.counters["join_cpu_ms"] = joinCpu[joinCpu.size() / 2];
    state.counters["blocks"] = edit->document()->blockCount();
    label(state);
}

// PageDown held: 200 keys, each answered and painted before the next; the slowest and the median
// key until its page is on the screen, and the last one.
void BM_PageDown200(benchmark::State &state)
{
    const Doc doc = static_cast<Doc>(state.range(0));
    auto edit = openedEditor(doc);
    caretAt(edit.get(), 0);
    waitIdle();
    std::vector<double> wall;
    double cpu = 0;
    for (auto _ : state) {
        for (int i = 0; i < 200; ++i) {
            Meter meter;
            QTest::keyClick(edit.get(), Qt::Key_PageDown);
            answer();
            wall.push_back(meter.wallMs());
            cpu += meter.cpuUsedMs();
        }
        state.SetIterationTime(wall.back() / 1e3);
    }
    state.counters["last_ms"] = wall.back();
    std::sort(wall.begin(), wall.end());
    state.counters["median_ms"] = wall[wall.size() / 2];
    state.counters["slowest_ms"] = wall.back();
    state.counters["cpu_per_key_ms"] = cpu / 200;
    label(state);
}

// The window 10 px narrower with word wrap on: until it has painted, and until the layout is
// idle again.
void BM_Resize10(benchmark::State &state)
{
    const Doc doc = static_cast<Doc>(state.range(0));
    auto edit = openedEditor(doc, true);
    caretAt(edit.get(), edit->document()->characterCount() / 2);
    waitIdle();
    PaintClock paint(edit->viewport());
    for (auto _ : state) {
        Meter meter;
        paint.start();
        edit->resize(edit->width() - 10, edit->height());
        answer();
        state.SetIterationTime(meter.wallMs() / 1e3);
        // answer_cpu_ms takes in the layout steps that run in the same turns of the event loop;
        // the view itself is answered by its paint.
        state.counters["answer_cpu_ms"] = meter.cpuUsedMs();
        state.counters["paint_ms"] = paint.paintedMs();
        state.counters["cpu_before_paint_ms"] = paint.cpuBeforePaintMs();
        const double idle = waitIdle();
        state.counters["settled_ms"] = idle < 0 ? -1 : meter.wallMs() - 300;
        state.counters["settled_cpu_ms"] = meter.cpuUsedMs();
    }
    label(state);
}

#ifdef QUILLORA_EXECUTABLE
// From the start of the editor's process until its window is on the screen, with a document
// given on the command line (xdotool waits for the window).
void BM_ProcessStart(benchmark::State &state)
{
    const Doc doc = static_cast<Doc>(state.range(0));
    if (QGuiApplication::platformName() != QLatin1String("xcb")
        || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
        state.SkipWithError("needs an X display and xdotool");
        return;
    }
    const QString path = docPath(doc);
    QTemporaryDir home;
    for (auto _ : state) {
        QProcess editor;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
        editor.setProcessEnvironment(env);
        Meter meter;
        editor.start(QStringLiteral(QUILLORA_EXECUTABLE), path.isEmpty() ? QStringList() : QStringList{path});
        // Asked again and again: xdotool's own --sync looks only twice a second.
        for (;;) {
            QProcess xdotool;
            xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                      QStringLiteral("--pid"), QString::number(editor.processId())});
            xdotool.waitForFinished(10000);
            if (!xdotool.readAllStandardOutput().trimmed().isEmpty() || meter.wallMs() > 120000)
                break;
        }
        state.SetIterationTime(meter.wallMs() / 1e3);
        editor.kill();
        editor.waitForFinished();
    }
    label(state);
}
BENCHMARK(BM_ProcessStart)->Apply([](auto *b) { withDocs(b, {Empty, Text10, Rtf10}); }) -> Iterations(3);
#endif

BENCHMARK(BM_SelectAll)->Apply([](auto *b) { withDocs(b, {Empty, Rtf10}); });
BENCHMARK(BM_BoldAll)->Apply([](auto *b) { withDocs(b, {Empty, Rtf10}); });
BENCHMARK(BM_TypeKey)->Apply([](auto *b) { withDocs(b, {Empty, Rtf10, Blob5, Japanese5, Blob1NoWrap}); });
BENCHMARK(BM_Type20Keys)->Apply([](auto *b) { withDocs(b, {Empty, Rtf10}); });
BENCHMARK(BM_Open)->Apply([](auto *b) { withDocs(b, {Empty, Rtf10, Text10, Rtf50, Blob5, Japanese5, Blob1NoWrap}); });
BENCHMARK(BM_InputDuringLayout)->Apply([](auto *b) { withDocs(b, {Empty, Rtf50}); });
BENCHMARK(BM_Return)->Apply([](auto *b) { withDocs(b, {Empty, Paras1M}); });
BENCHMARK(BM_PageDown200)->Apply([](auto *b) { withDocs(b, {Empty, Text50}); });
BENCHMARK(BM_Resize10)->Apply([](auto *b) { withDocs(b, {Empty, Text50}); });
// Memory in proportion to the text: read peak_mb from a run of one row alone.
BENCHMARK(BM_Open)->Name("BM_OpenBig")->Apply([](auto *b) { withDocs(b, {Text50, Feeds5, Pars5M, Lines256}); });
BENCHMARK(BM_Size1638)
    ->ArgNames({"doc", "wrap"})
    ->Args({Empty, 0})
    ->Args({Lines5000, 0})
    ->Args({Lines5000, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    return runWidgetBenchmarks(argc, argv);
}
