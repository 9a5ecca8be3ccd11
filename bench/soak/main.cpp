// bench_soak: a long mixed run of the search workspace in the real window
// (offscreen) against the reference proxy: new keyword searches, page changes
// with the pager, tab switches and tab closes, each awaited before the next.
// Prints the memory (PSS, RSS and own pages) of the program and its WebEngine
// processes at rest after the warm-up and at the end (garbage collected in
// every page), its trend while working, and the warnings printed meanwhile.
//   bench_soak [--operations N] [--warm-up N] [--tabs N] [--few-pictures] [--reload]
// --tabs: more open tabs than this close the oldest (default 8).
// --few-pictures: two words, one sort order and the first three pages only, so
// the warm-up has seen every picture: growth then is no cache filling up.
// --reload loads a new document for every page written (the path before
// writes into the document in place), for comparison in the same build.
//
// The window runs in a child process of this one (this same program with
// --child), so that everything the WebEngine processes print on their stderr
// is read and counted here. The child's Qt messages of warning level and above
// go through its message handler to that same stderr, marked with QtMark.
// Figures: soak.* (the child's operations, timings and memory, the parent's
// warnings).
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/support/ChildProcess.h"
#include "bench/support/Figure.h"
#include "bench/support/PaintStamp.h"
#include "bench/support/ProcessMemory.h"
#include "service/Request.h"
#include "shell/Unit1.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/ProxyProcess.h"
#include "tests/support/Wait.h"
#include "tests/support/WindowDriver.h"
#include "ui/Application.h"
#include "ui/PictureButton.h"
#include "ui/web/WebBrowser.h"

namespace {

using bench::Memory;
using bench::TreeMemory;

constexpr const char* QtMark = "bench_soak qt message: ";
constexpr int OperationTimeoutMs = 20000;
constexpr int ReadingEvery = 10; // operations between two memory readings
constexpr int Samples = 5;       // distinct warnings shown of each source

// ---------------------------------------------------------------- the child

// Qt messages of warning level and above, marked for the parent. Debug and
// info messages are not counted and not shown.
void ForwardQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtDebugMsg || type == QtInfoMsg) return;
    const char* level = type == QtWarningMsg ? "warning" : type == QtCriticalMsg ? "critical" : "fatal";
    const char* category = context.category ? context.category : "default";
    std::fprintf(stderr, "%s%s: %s: %s\n", QtMark, level, category, qPrintable(message.simplified()));
    std::fflush(stderr);
}

// What a process of the tree is: the window's own process, or the type of a
// WebEngine process ("renderer", "gpu-process", "utility", "zygote"; a process
// the zygote forked keeps the zygote's command line and is named "renderer").
QString ProcessName(pid_t pid) {
    if (pid == getpid()) return QStringLiteral("window");
    auto type = [](pid_t p) {
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(p));
        if (!cmdline.open(QIODevice::ReadOnly)) return QString();
        for (const QByteArray& arg : cmdline.readAll().split('\0'))
            if (arg.startsWith("--type=")) return QString::fromLatin1(arg.mid(7));
        return QString();
    };
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    pid_t parent = 0;
    if (stat.open(QIODevice::ReadOnly)) {
        const QByteArray s = stat.readAll();
        parent = s.mid(s.lastIndexOf(')') + 2).split(' ').value(1).toInt();
    }
    QString name = type(pid);
    if (name == QLatin1String("zygote") && type(parent) == QLatin1String("zygote"))
        name = QStringLiteral("renderer");
    return name + QLatin1Char('/') + QString::number(pid);
}

// Memory readings taken during the run: operations done, figures.
using Readings = std::vector<std::pair<int, Memory>>;

// Each figure's median of the readings.
Memory Median(const std::vector<Memory>& readings) {
    auto median = [&](long Memory::*figure) {
        std::vector<long> v;
        v.reserve(readings.size());
        for (const Memory& m : readings)
            v.push_back(m.*figure);
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    Memory m = readings.back();
    m.pss = median(&Memory::pss);
    m.rss = median(&Memory::rss);
    m.own = median(&Memory::own);
    return m;
}

// Runs a full garbage collection in the page of every view of the window that
// holds one (the renderers are started with gc() exposed); false when gc() is
// not there or a view did not answer in time.
bool CollectGarbage(QWidget& window) {
    int asked = 0, collected = 0, answered = 0;
    for (TWebBrowser* view : window.findChildren<TWebBrowser*>()) {
        if (!view->HasDocument()) continue;
        ++asked;
        view->View()->page()->runJavaScript(QStringLiteral("typeof gc === 'function' ? (gc(), true) : false"),
                                            QWebEngineScript::MainWorld, [&](const QVariant& v) {
                                                ++answered;
                                                collected += v.toBool();
                                            });
    }
    WaitUntil([&] { return answered == asked; }, 5000);
    return collected == asked;
}

// The memory at rest: garbage collected in every page (twice: the first pass
// frees what holds more garbage), the views settled, then each figure's median
// of five readings. The renderers' garbage moves single readings taken while
// working by a hundred megabytes and more.
Memory MemoryAtRest(QWidget& window, pid_t skip, bool& collected) {
    collected = CollectGarbage(window) && CollectGarbage(window);
    Settle(1000);
    std::vector<Memory> readings;
    for (int i = 0; i < 5; ++i) {
        readings.push_back(TreeMemory(getpid(), skip));
        Settle(300);
    }
    return Median(readings);
}

enum Kind { SearchOp, PageOp, SwitchOp, CloseOp, KindCount };
const char* const KindNames[KindCount] = {"new search", "page change", "tab switch", "tab close"};
const char* const KindKeys[KindCount] = {"new_search", "page_change", "tab_switch", "tab_close"};

struct Timings {
    std::vector<double> ms;
    // The line for people, then the figures "soak.<key>_median", "_p95" and "_max".
    void Print(const char* what, const std::string& key) const {
        if (ms.empty()) return;
        std::vector<double> s = ms;
        std::sort(s.begin(), s.end());
        std::printf("  %-12s n=%-4zu median %.0f ms  p95 %.0f ms  max %.0f ms\n", what, s.size(),
                    s[s.size() / 2], s[s.size() * 95 / 100], s.back());
        bench::Figure("soak." + key + "_median", s[s.size() / 2], "ms", 0);
        bench::Figure("soak." + key + "_p95", s[s.size() * 95 / 100], "ms", 0);
        bench::Figure("soak." + key + "_max", s.back(), "ms", 0);
    }
};

class TSoak {
public:
    TSoak(TForm1& form, int maxTabs, bool fewPictures)
        : m_form(form), m_maxTabs(maxTabs), m_fewPictures(fewPictures), m_random(20240601) {
        TWebBrowser* web = FindIn<TWebBrowser>(form, "web");
        QObject::connect(web, &TWebBrowser::DocumentComplete, web, [this](const QString&) { ++m_documents; });
        // A search that finds nothing opens the not-found box and would hold the
        // run: the recorder closes it, and it is counted. The words below make
        // it rare.
        m_boxes.onShown = [this](QMessageBox*) -> QAbstractButton* {
            ++m_notFound;
            return nullptr;
        };
    }

    bool Idle() const { return SearchIdle(m_form); }

    // One operation, awaited; false when it did not finish in time.
    bool Step(bool counted) {
        const Kind kind = Pick();
        const int documents = m_documents, notFound = m_notFound;
        QElapsedTimer clock;
        clock.start();
        if (!Run(kind)) return true; // nothing to do after all; not counted
        // Asked every millisecond: the time taken is the operation's figure.
        const bool done =
            WaitUntil([&] { return Idle() && (m_documents > documents || m_notFound > notFound); },
                      OperationTimeoutMs, 1);
        if (!counted) return done;
        ++m_operations;
        m_timings[kind].ms.push_back(clock.nsecsElapsed() / 1e6);
        if (!done) {
            ++m_timeouts;
            std::printf("operation %d (%s) did not finish within %d ms\n", m_operations, KindNames[kind],
                        OperationTimeoutMs);
        }
        return done;
    }

    int operations() const { return m_operations; }
    int timeouts() const { return m_timeouts; }
    int notFound() const { return m_notFound; }
    void PrintTimings() const {
        std::printf("time per operation (request, page written, its pictures loaded):\n");
        for (int k = 0; k < KindCount; ++k)
            m_timings[k].Print(KindNames[k], KindKeys[k]);
    }

private:
    Kind Pick() {
        const int tabs = m_strip->count();
        if (tabs > m_maxTabs) return CloseOp;
        const int r = static_cast<int>(m_random() % 100);
        if (r < 30) return SearchOp;
        if (r < 60) return HasPager() ? PageOp : SearchOp;
        if (tabs < 2) return SearchOp;
        if (r < 85) return SwitchOp;
        return CloseOp;
    }

    bool HasPager() const { return m_next->isEnabled() || m_back->isEnabled() || m_pages->count() > 1; }

    bool Run(Kind kind) {
        QTabBar* strip = m_strip;
        switch (kind) {
        case SearchOp: {
            // Words every sample catalogue has many titles with; a new end price
            // every time, so each search is a new tab.
            static const char* const words[] = {"包邮", "特价", "正品", "热卖", "限量", "现货"};
            ++m_searches;
            m_keyword->setEditText(QString::fromUtf8(words[m_searches % (m_fewPictures ? 2 : 6)]));
            m_highPrice->setValue(999999999 - m_searches);
            m_region->setCurrentIndex(0);
            {
                QSignalBlocker block(m_sort); // picking a sort order searches by itself
                m_sort->setCurrentIndex(m_fewPictures ? 0 : m_searches % m_sort->count());
            }
            m_mode->setCurrentIndex((m_searches / 6) % 2); // the new tab's display mode
            emit m_searchButton->clicked();                // the search picture clicked
            return true;
        }
        case PageOp: {
            if (m_fewPictures) {
                (m_pages->currentIndex() < 2 ? m_next : m_index)->click();
                return true;
            }
            std::vector<std::function<void()>> moves;
            for (QPushButton* b : {m_next, m_back, m_index, m_tail})
                if (b->isEnabled()) moves.push_back([b] { b->click(); });
            const int pages = m_pages->count();
            if (pages > 1 && m_pages->isEnabled()) {
                int to = static_cast<int>(m_random() % pages);
                if (to == m_pages->currentIndex()) to = (to + 1) % pages;
                moves.push_back([this, to] {
                    m_pages->setCurrentIndex(to);
                    emit m_pages->activated(to);
                });
            }
            if (moves.empty()) return false;
            moves[m_random() % moves.size()]();
            return true;
        }
        case SwitchOp: {
            const int count = strip->count();
            if (count < 2) return false;
            const int to = (strip->currentIndex() + 1 + static_cast<int>(m_random() % (count - 1))) % count;
            strip->setCurrentIndex(to);
            return true;
        }
        case CloseOp: {
            // The oldest tab when there are too many, any tab otherwise; as the
            // tab's close button does it.
            const int count = strip->count();
            if (count < 2) return false;
            const int index = count > m_maxTabs ? 0 : static_cast<int>(m_random() % count);
            emit strip->tabCloseRequested(index);
            return true;
        }
        default:
            return false;
        }
    }

    TForm1& m_form;
    // The controls a user works with, by their names.
    QTabBar* m_strip = FindIn<QTabBar>(m_form, "bsSkinTabControl1");
    TPictureButton* m_searchButton = FindIn<TPictureButton>(m_form, "bsSkinLinkImage1");
    QComboBox* m_keyword = FindIn<QComboBox>(m_form, "bsSkinComboBox1");
    QSpinBox* m_highPrice = FindIn<QSpinBox>(m_form, "bsSkinSpinEdit2");
    QComboBox* m_region = FindIn<QComboBox>(m_form, "bsSkinComboBox3");
    QComboBox* m_sort = FindIn<QComboBox>(m_form, "bsSkinComboBoxEx3");
    QComboBox* m_mode = FindIn<QComboBox>(m_form, "bsSkinComboBox4");
    QComboBox* m_pages = FindIn<QComboBox>(m_form, "ComboBoxPage");
    QPushButton* m_next = FindIn<QPushButton>(m_form, "NextBut");
    QPushButton* m_back = FindIn<QPushButton>(m_form, "BackBut");
    QPushButton* m_index = FindIn<QPushButton>(m_form, "IndexBut");
    QPushButton* m_tail = FindIn<QPushButton>(m_form, "TailBut");
    const int m_maxTabs;
    const bool m_fewPictures; // two words, one sort order, the first three pages only
    std::mt19937 m_random;
    MessageBoxRecorder m_boxes;
    int m_documents = 0, m_notFound = 0, m_searches = 0, m_operations = 0, m_timeouts = 0;
    std::array<Timings, KindCount> m_timings;
};

// The lines for people, then the figures "soak.<key>_start", "_end" and "_growth".
void PrintGrowth(const char* what, const std::string& key, long start, long end) {
    const double growth =
        start > 0 ? 100.0 * static_cast<double>(end - start) / static_cast<double>(start) : 0.0;
    std::printf("%s start: %ld kB\n", what, start);
    std::printf("%s end: %ld kB\n", what, end);
    std::printf("%s growth: %.1f %%\n", what, growth);
    bench::Figure("soak." + key + "_start", static_cast<double>(start), "kB", 0);
    bench::Figure("soak." + key + "_end", static_cast<double>(end), "kB", 0);
    bench::Figure("soak." + key + "_growth", growth, "%");
}

// Least-squares slope of a figure over the operations done, kB per operation.
double Slope(const Readings& readings, long Memory::*figure) {
    if (readings.size() < 2) return 0;
    double mx = 0, my = 0;
    for (const auto& [x, m] : readings) {
        mx += x;
        my += m.*figure;
    }
    mx /= readings.size();
    my /= readings.size();
    double sxy = 0, sxx = 0;
    for (const auto& [x, m] : readings) {
        sxy += (x - mx) * (m.*figure - my);
        sxx += (x - mx) * (x - mx);
    }
    return sxx > 0 ? sxy / sxx : 0;
}

int RunChild(int operations, int warmUp, int maxTabs, bool fewPictures, bool reload) {
    qInstallMessageHandler(ForwardQtMessage);
    if (reload) TWebBrowser::SetInPlaceWrites(false);
    int argc = 1;
    char name[] = "bench_soak";
    char* argv[] = {name, nullptr};
    TApplication app(argc, argv);
    ProxyProcess proxy;
    ServerUrl = proxy.baseUrl();
    FallbackServerUrl = proxy.baseUrl();

    int status = 0;
    {
        TForm1 form;
        form.show();
        TSoak soak(form, maxTabs, fewPictures);
        if (!WaitUntil(
                [&] { return FindIn<QTabBar>(form, "bsSkinTabControl1")->count() == 1 && soak.Idle(); },
                OperationTimeoutMs)) {
            std::printf("the first search did not finish\n");
            return 1;
        }
        for (int i = 0; i < warmUp; ++i)
            if (!soak.Step(false)) {
                std::printf("warm-up operation %d did not finish\n", i + 1);
                return 1;
            }
        bool collected = false, collectedAtEnd = false;
        const Memory start = MemoryAtRest(form, proxy.pid(), collected);
        QElapsedTimer clock;
        clock.start();
        // A reading every ReadingEvery operations, while working, for the trend.
        Readings readings;
        while (soak.operations() < operations && soak.timeouts() < 3) {
            soak.Step(true);
            const int done = soak.operations();
            if (done < (static_cast<int>(readings.size()) + 1) * ReadingEvery) continue;
            readings.push_back({done, TreeMemory(getpid(), proxy.pid())});
            if (done % 100 != 0) continue;
            const Memory& now = readings.back().second;
            std::printf("... %d operations, %.0f s; PSS %ld kB, RSS %ld kB, own %ld kB\n", done,
                        clock.elapsed() / 1e3, now.pss, now.rss, now.own);
            std::fflush(stdout);
        }
        const double seconds = clock.elapsed() / 1e3;
        const Memory end = MemoryAtRest(form, proxy.pid(), collectedAtEnd);
        collected = collected && collectedAtEnd;

        std::printf("operations: %d (after %d of warm-up, %.0f s, %.0f ms each on average)\n",
                    soak.operations(), warmUp, seconds, 1e3 * seconds / std::max(1, soak.operations()));
        std::printf("timeouts: %d\n", soak.timeouts());
        std::printf("not-found boxes closed: %d\n", soak.notFound());
        std::printf("open tabs at the end: %d (at most %d kept)\n",
                    FindIn<QTabBar>(form, "bsSkinTabControl1")->count(), maxTabs + 1);
        soak.PrintTimings();
        std::printf("memory of the program and its WebEngine processes (%d at the start, %d at the end), "
                    "at rest, %s\n",
                    start.processes, end.processes,
                    collected ? "garbage collected in every page" : "GARBAGE NOT COLLECTED (gc() missing)");
        PrintGrowth("PSS", "pss", start.pss, end.pss);
        PrintGrowth("RSS", "rss", start.rss, end.rss);
        PrintGrowth("own pages", "own_pages", start.own, end.own);
        std::printf("own pages by process, start -> end:");
        for (const auto& [pid, kb] : end.ownOf)
            std::printf(" %s %ld -> %ld kB;", qPrintable(ProcessName(pid)),
                        start.ownOf.count(pid) ? start.ownOf.at(pid) : 0L, kb);
        std::printf("\n");
        std::printf(
            "trend while working (%zu readings, one every %d operations): PSS %+.0f kB, RSS %+.0f kB, "
            "own pages %+.0f kB per 100 operations\n",
            readings.size(), ReadingEvery, Slope(readings, &Memory::pss) * 100,
            Slope(readings, &Memory::rss) * 100, Slope(readings, &Memory::own) * 100);
        bench::Figure("soak.operations", soak.operations(), "operations", 0);
        bench::Figure("soak.warm_up", warmUp, "operations", 0);
        bench::Figure("soak.run_time", seconds, "s", 0);
        bench::Figure("soak.timeouts", soak.timeouts(), "operations", 0);
        bench::Figure("soak.not_found_boxes", soak.notFound(), "boxes", 0);
        bench::Figure("soak.open_tabs", FindIn<QTabBar>(form, "bsSkinTabControl1")->count(), "tabs", 0);
        bench::Figure("soak.pss_trend_per_100_operations", Slope(readings, &Memory::pss) * 100, "kB", 0);
        bench::Figure("soak.rss_trend_per_100_operations", Slope(readings, &Memory::rss) * 100, "kB", 0);
        bench::Figure("soak.own_pages_trend_per_100_operations", Slope(readings, &Memory::own) * 100, "kB",
                      0);
        std::fflush(stdout);
        if (soak.operations() < operations || soak.timeouts() > 0) status = 1;
    }
    Settle(200); // deferred deletes of the window's views
    return status;
}

// --------------------------------------------------------------- the parent

// The distinct form of a warning line: Chromium's "[pid:tid:time:LEVEL:" prefix
// without the numbers that change from run to run.
QString Distinct(const QString& line) {
    static const QRegularExpression chromium(QStringLiteral("^\\[[0-9:/.]+:([A-Z]+:[^\\]]*)\\]"));
    QString s = line;
    s.replace(chromium, QStringLiteral("[\\1]"));
    return s;
}

struct Tally {
    int count = 0;
    QStringList samples;
    void Add(const QString& line) {
        ++count;
        const QString key = Distinct(line);
        if (samples.size() < Samples && !samples.contains(key)) samples << key;
    }
    void Print(const char* what) const {
        std::printf("%s: %d\n", what, count);
        for (const QString& s : samples)
            std::printf("  %s\n", qPrintable(s.left(400)));
    }
};

int RunParent(const char* self, int operations, int warmUp, int maxTabs, bool fewPictures, bool reload) {
    QElapsedTimer wall;
    wall.start();
    std::printf("bench_soak: the window offscreen against the reference proxy; mixed searches, page changes, "
                "tab switches and closes, each awaited\n");
    std::fflush(stdout);
    // A desktop session has a runtime folder; a bare root shell has none, and
    // Qt's warning about it would say nothing about the program.
    QTemporaryDir runtime;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (env.value(QStringLiteral("XDG_RUNTIME_DIR")).isEmpty() && runtime.isValid()) {
        QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    }
    // gc() in the pages, so that the memory at rest is what the pages keep.
    env.insert(
        QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"),
        (env.value(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS")) + QStringLiteral(" --js-flags=--expose-gc"))
            .trimmed());
    bench::ChildOptions options;
    options.environment = env;
    options.echoOutput = true;
    options.limitMs = 15 * 60 * 1000; // the run's own waits are bounded
    const bench::ChildRun child = bench::RunChildProcess(
        self,
        {QString::number(operations), QString::number(warmUp), QString::number(maxTabs),
         QString::number(fewPictures), QString::number(reload)},
        options);
    if (!child.started)
        std::printf("the run did not start\n");
    else if (!child.finished)
        std::printf("the run did not end within 15 minutes\n");
    const QByteArray& err = child.errors;

    // Qt's messages in the window's process arrive marked; every other line is
    // Chromium's (its browser side in that process, or a WebEngine process).
    static const QRegularExpression warning(QStringLiteral("warn|error|fatal|\\bqt\\."),
                                            QRegularExpression::CaseInsensitiveOption);
    Tally qt, chromium;
    int lines = 0;
    for (const QByteArray& raw : err.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty()) continue;
        ++lines;
        if (line.startsWith(QLatin1String(QtMark)))
            qt.Add(line.mid(static_cast<int>(std::strlen(QtMark))));
        else if (line.contains(warning))
            chromium.Add(line);
    }
    qt.Print("Qt warnings in the process");
    chromium.Print("warning lines of Chromium and the WebEngine processes");
    std::printf("lines on stderr in all: %d\n", lines);
    std::printf("warnings: %d\n", qt.count + chromium.count);
    std::printf("wall time: %.0f s\n", wall.elapsed() / 1e3);
    bench::Figure("soak.qt_warnings", qt.count, "lines", 0);
    bench::Figure("soak.chromium_warnings", chromium.count, "lines", 0);
    bench::Figure("soak.stderr_lines", lines, "lines", 0);
    bench::Figure("soak.warnings", qt.count + chromium.count, "lines", 0);
    bench::Figure("soak.wall_time", wall.elapsed() / 1e3, "s", 0);
    const bool ok = child.Succeeded();
    if (!ok) std::printf("the run failed (exit code %d)\n", child.exitCode);
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::string(argv[1]) == "--child") {
        if (argc != 7) return 2; // never a parent again
        return RunChild(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]) != 0,
                        std::atoi(argv[6]) != 0);
    }
    int operations = 1000, warmUp = 100, maxTabs = 8;
    bool fewPictures = false, reload = false;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--few-pictures") fewPictures = true;
        if (std::string(argv[i]) == "--reload") reload = true;
    }
    for (int i = 1; i + 1 < argc; ++i) {
        const std::string option = argv[i];
        const int value = std::max(0, std::atoi(argv[i + 1]));
        if (option == "--operations") operations = std::max(1, value);
        if (option == "--warm-up") warmUp = value;
        if (option == "--tabs") maxTabs = std::max(2, value);
    }
    return RunParent(argv[0], operations, warmUp, maxTabs, fewPictures, reload);
}
