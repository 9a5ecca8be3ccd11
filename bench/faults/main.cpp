// bench_faults: the real window (offscreen) when its servers fail. Every
// scenario runs in a child process of this program against a reference proxy
// on loopback, so each one starts and ends like the program itself:
//   1. a search against a server that accepts and never answers: time to the
//      failure message and the longest stall of the UI event loop meanwhile;
//   2. the window closed while a search, a seller's shop or the update
//      download is stalled: time from the close to the end of the process,
//      and its exit code;
//   3. nothing listening on either server at start-up: time to the window
//      shown and its event loop turning, its caption and what its panels hold.
//   bench_faults
// Children: bench_faults --child silent|quit-search|quit-shop|quit-update BASE
//           bench_faults --child down PRIMARY FALLBACK SPAWNED_MS
// Figures: faults.silent.*, faults.quit_search.*, faults.quit_shop.*,
// faults.quit_update.* and faults.down.*; the silent and down children print
// their own, the parent relays them.
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/ChildProcess.h"
#include "bench/support/Figure.h"
#include "browse/CategoryTree.h"
#include "browse/SellerPanel.h"
#include "service/Http.h"
#include "service/Request.h"
#include "shell/Unit1.h"
#include "tests/support/LocalServer.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/ProxyProcess.h"
#include "tests/support/QtTestUtil.h"
#include "tests/support/WindowDriver.h"
#include "tests/update/UpdateTestUtil.h"
#include "ui/Application.h"
#include "ui/Messages.h"
#include "ui/PictureButton.h"
#include "ui/web/WebBrowser.h"
#include "update/myupdate.h"

namespace {

using bench::NowMs;

constexpr const char* UpdatePath = "/aobao/III/update.zip";
constexpr double SilenceGoalMs = 15000, SilenceToleranceMs = 1000, QuitGoalMs = 2000;

// The 1-minute load average: the stall figures mean little on a busy machine.
QString LoadAverage() {
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll().split(' ').value(0))
                                       : QStringLiteral("?");
}

// ---- the reference proxy's control paths ----

// Requests the proxy has seen on path so far, or -1 when it does not answer.
long Hits(const std::string& base, const std::string& path) {
    HttpClient http(2000);
    http.SetConnectTimeoutMs(2000);
    const HttpResponse r = http.Get(base + "/control/stats");
    if (!r.ok) return -1;
    const std::string key = "hits " + path + "=";
    const size_t at = r.body.find(key);
    return at == std::string::npos ? 0 : std::atol(r.body.c_str() + at + key.size());
}

// Holds every request on paths (a comma list; empty: none) without an answer.
bool SetStall(const std::string& base, const std::string& paths) {
    HttpClient http(2000);
    http.SetConnectTimeoutMs(2000);
    return http.Get(base + "/control/faults?stall=" + paths).ok;
}

// ---- what the children watch ----

// The failure message reaching the window, and every message box: its time
// and text are kept, and it is answered with its OK as soon as it shows, as a
// shopper would, so that no box holds the run.
class TFaultWatch : public QObject {
public:
    explicit TFaultWatch(QObject* window) : m_window(window) {
        qApp->installEventFilter(this);
        m_boxes.onShown = [this](QMessageBox* box) -> QAbstractButton* {
            if (boxes++ == 0) {
                boxAt = NowMs();
                boxText = box->windowTitle() + QStringLiteral(" | ") + box->text();
            }
            return box->button(QMessageBox::Ok);
        };
    }
    ~TFaultWatch() override { qApp->removeEventFilter(this); }
    double failedAt = -1, boxAt = -1;
    QString boxText;
    int boxes = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched == m_window && failedAt < 0 && EventMessage(e) == WM_SEARCH_FAILED) failedAt = NowMs();
        return false;
    }

private:
    QObject* m_window;
    MessageBoxRecorder m_boxes;
};

// The longest gap between two turns of the UI event loop, by a 1 ms timer.
class TStallMeter {
public:
    TStallMeter() {
        m_ticker.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_ticker, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            if (now - m_last > m_longest) {
                m_longest = now - m_last;
                m_longestEnd = now;
            }
            m_last = now;
        });
    }
    void Start() {
        m_clock.start();
        m_last = 0;
        m_longest = 0;
        m_longestEnd = 0;
        m_ticker.start(1);
    }
    void Stop() { m_ticker.stop(); }
    double LongestMs() const { return m_longest / 1e6; }
    // When the longest gap began, in ms after Start.
    double LongestFromMs() const { return (m_longestEnd - m_longest) / 1e6; }

private:
    QTimer m_ticker;
    QElapsedTimer m_clock;
    qint64 m_last = 0, m_longest = 0, m_longestEnd = 0;
};

// The category tree's top level is in (or its request has given up).
bool CategoriesLoaded(const TForm1& form) {
    return !FindIn<TCategoryTree>(form, "CategoryTree")->RootLoading();
}

// The start-up search has been handled and the category tree's top level is in.
bool WaitReady(TForm1& form) {
    return WaitUntil(
        [&] {
            return FindIn<QTabBar>(form, "bsSkinTabControl1")->count() == 1 && SearchIdle(form) &&
                   CategoriesLoaded(form);
        },
        30000);
}

// A keyword typed and the search picture clicked.
void SearchFor(TForm1& form, const QString& keyword) {
    FindIn<QComboBox>(form, "bsSkinComboBox1")->setEditText(keyword);
    emit FindIn<TPictureButton>(form, "bsSkinLinkImage1")->clicked();
}

QString YesNo(bool on) {
    return on ? QStringLiteral("yes") : QStringLiteral("no");
}

void Line(const QString& text) {
    std::printf("%s\n", qPrintable(text));
    std::fflush(stdout);
}

constexpr const char* PageButtons[] = {"IndexBut", "BackBut", "NextBut", "TailBut"};

// ---- the children ----

// 1. A search while the server holds every search request without an answer.
int RunSilent(const std::string& base) {
    ServerUrl = FallbackServerUrl = base;
    TForm1 form;
    form.show();
    if (!WaitReady(form)) {
        std::fprintf(stderr, "bench_faults: the start-up search did not end\n");
        return 1;
    }
    if (!SetStall(base, TbkItemsPath)) {
        std::fprintf(stderr, "bench_faults: the proxy took no stall\n");
        return 1;
    }
    TFaultWatch watch(&form);
    TStallMeter meter;
    meter.Start();
    const double started = NowMs();
    SearchFor(form, QStringLiteral("包邮"));
    const bool over = WaitUntil([&] { return watch.boxAt > 0 && SearchIdle(form); }, 30000);
    const double ended = NowMs();
    meter.Stop();
    SetStall(base, "");
    if (!over || watch.failedAt < 0) {
        std::fprintf(stderr, "bench_faults: the stalled search was not over after %.0f ms\n",
                     ended - started);
        return 1;
    }
    const double failed = watch.failedAt - started;
    Line(QStringLiteral("silent server, search start to failure message: %1 ms (goal %2 +- %3 ms: %4)")
             .arg(failed, 0, 'f', 0)
             .arg(SilenceGoalMs, 0, 'f', 0)
             .arg(SilenceToleranceMs, 0, 'f', 0)
             .arg(QString::fromLatin1(std::abs(failed - SilenceGoalMs) <= SilenceToleranceMs ? "met"
                                                                                             : "MISSED")));
    Line(QStringLiteral("silent server, search start to message box shown: %1 ms")
             .arg(watch.boxAt - started, 0, 'f', 0));
    Line(QStringLiteral("silent server, search start to filter bar usable again: %1 ms")
             .arg(ended - started, 0, 'f', 0));
    Line(QStringLiteral("silent server, longest UI event-loop stall: %1 ms")
             .arg(meter.LongestMs(), 0, 'f', 1));
    Line(QStringLiteral("silent server, longest stall began after search start: %1 ms")
             .arg(meter.LongestFromMs(), 0, 'f', 0));
    Line(QStringLiteral("silent server, message box: %1").arg(watch.boxText));
    Line(QStringLiteral("silent server, caption after: %1").arg(form.windowTitle()));
    Line(QStringLiteral("silent server, result tabs after: %1")
             .arg(FindIn<QTabBar>(form, "bsSkinTabControl1")->count()));
    bench::Figure("faults.silent.failure_message", failed, "ms", 0);
    bench::Figure("faults.silent.box_shown", watch.boxAt - started, "ms", 0);
    bench::Figure("faults.silent.usable_again", ended - started, "ms", 0);
    bench::Figure("faults.silent.ui_stall", meter.LongestMs(), "ms");
    bench::Figure("faults.silent.ui_stall_began", meter.LongestFromMs(), "ms", 0);
    bench::Figure("faults.silent.result_tabs", FindIn<QTabBar>(form, "bsSkinTabControl1")->count(), "tabs",
                  0);
    return 0;
}

// 2. The window closed while a request is stalled. Prints "stalled: yes|no"
// and "closing-at: <monotonic ms>"; the parent times the end of the process.
int RunQuit(const std::string& mode, const std::string& base) {
    ServerUrl = FallbackServerUrl = base;
    int status = 0;
    std::thread watcher;
    {
        TForm1 form;
        form.show();
        if (!WaitReady(form)) {
            std::fprintf(stderr, "bench_faults: the start-up search did not end\n");
            return 1;
        }
        std::string path = UpdatePath; // stalled by the proxy's flags from the start
        long before = 0;
        if (mode == "quit-search") {
            path = TbkItemsPath;
            SetStall(base, path);
            before = Hits(base, path);
            SearchFor(form, QStringLiteral("包邮"));
        } else if (mode == "quit-shop") {
            // The seller list of the first result page, then a click on its
            // first seller: the shop is fetched while the click is handled.
            // The list loads once its notebook page is shown.
            FindIn<QTabWidget>(form, "bsSkinNotebook1")->setCurrentIndex(1);
            if (!WaitUntil(
                    [&] {
                        return RunJs(FindIn<TWebBrowser>(form, "web2"),
                                     QStringLiteral("document.querySelectorAll('div.item').length"))
                                   .toInt() > 0;
                    },
                    20000)) {
                std::fprintf(stderr, "bench_faults: the seller list did not show\n");
                return 1;
            }
            path = TbItemsPath;
            SetStall(base, path);
            before = Hits(base, path);
            FindIn<TWebBrowser>(form, "web2")
                ->View()
                ->page()
                ->runJavaScript(QStringLiteral("document.querySelectorAll('a')[0].click();"));
        }
        // The close comes from outside the UI thread, as the window system's
        // would: it is handled whenever the event loop takes it.
        watcher = std::thread([&form, base, path, before] {
            bool reached = false;
            for (const double limit = NowMs() + 20000; !reached && NowMs() < limit;) {
                reached = Hits(base, path) > before;
                if (!reached) std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(500)); // held stalled a while
            std::printf("stalled: %s\nclosing-at: %.3f\n", reached ? "yes" : "no", NowMs());
            std::fflush(stdout);
            QMetaObject::invokeMethod(
                &form, [&form] { form.close(); }, Qt::QueuedConnection);
        });
        status = QApplication::exec();
        watcher.join();
    }
    return status;
}

// 3. Nothing listening on either server.
int RunDown(const std::string& primary, const std::string& fallback, double spawned) {
    ServerUrl = primary;
    FallbackServerUrl = fallback;
    const double created = NowMs();
    TForm1 form;
    const double built = NowMs();
    TFaultWatch watch(&form);
    form.show();
    const double shown = NowMs();
    const QString captionShown = form.windowTitle();
    double turned = -1;
    QTimer::singleShot(0, &form, [&] { turned = NowMs(); });
    TStallMeter meter;
    meter.Start();
    // Settled: the start-up search has ended one way or the other and the
    // category load has given up.
    const bool settled =
        WaitUntil([&] { return turned > 0 && SearchIdle(form) && CategoriesLoaded(form); }, 20000);
    const double settledAt = NowMs();
    Settle(300); // anything posted on the way out is handled too
    meter.Stop();
    if (turned < 0) {
        std::fprintf(stderr, "bench_faults: the event loop never turned\n");
        return 1;
    }
    const int sellerItems = RunJs(FindIn<TWebBrowser>(form, "web2"),
                                  QStringLiteral("document.querySelectorAll('div.item').length"))
                                .toInt();
    int sellerRecords = 0;
    for (const SHOP_ITEM& s : FindIn<TSellerPanel>(form, "SellerPanel")->Sellers())
        sellerRecords += s.Nick.empty() ? 0 : 1;
    QStringList nodes;
    const auto* tree = FindIn<QTreeWidget>(form, "bsSkinTreeView1");
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        nodes << tree->topLevelItem(i)->text(0);

    Line(QStringLiteral("servers down, start to window shown: %1 ms").arg(shown - spawned, 0, 'f', 0));
    Line(QStringLiteral("servers down, start to event loop turning: %1 ms").arg(turned - spawned, 0, 'f', 0));
    Line(QStringLiteral("servers down, window construction: %1 ms").arg(built - created, 0, 'f', 0));
    Line(QStringLiteral("servers down, start to settled: %1")
             .arg(settled ? QStringLiteral("%1 ms").arg(settledAt - spawned, 0, 'f', 0)
                          : QStringLiteral("not in 20 s")));
    Line(QStringLiteral("servers down, longest UI event-loop stall after shown: %1 ms")
             .arg(meter.LongestMs(), 0, 'f', 1));
    Line(QStringLiteral("servers down, longest stall began after shown: %1 ms")
             .arg(meter.LongestFromMs(), 0, 'f', 0));
    Line(QStringLiteral("servers down, caption when shown: %1").arg(captionShown));
    Line(QStringLiteral("servers down, caption settled: %1").arg(form.windowTitle()));
    Line(QStringLiteral("servers down, message boxes: %1").arg(watch.boxes));
    if (watch.boxes > 0)
        Line(QStringLiteral("servers down, first message box at: %1 ms, %2")
                 .arg(watch.boxAt - spawned, 0, 'f', 0)
                 .arg(watch.boxText));
    Line(QStringLiteral("servers down, result tabs: %1")
             .arg(FindIn<QTabBar>(form, "bsSkinTabControl1")->count()));
    Line(QStringLiteral("servers down, category tree top level: %1 (%2)")
             .arg(nodes.size())
             .arg(nodes.join(QStringLiteral(", "))));
    Line(QStringLiteral("servers down, seller list entries: %1 shown, %2 records")
             .arg(sellerItems)
             .arg(sellerRecords));
    Line(QStringLiteral("servers down, filter bar enabled: %1")
             .arg(YesNo(FindIn<TPictureButton>(form, "bsSkinLinkImage1")->isEnabled())));
    Line(QStringLiteral("servers down, page buttons enabled: %1")
             .arg(YesNo(std::any_of(std::begin(PageButtons), std::end(PageButtons), [&](const char* b) {
                 return FindIn<QPushButton>(form, b)->isEnabled();
             }))));
    const auto* pageList = FindIn<QComboBox>(form, "ComboBoxPage");
    Line(QStringLiteral("servers down, page list: %1, %2 entries")
             .arg(pageList->isEnabled() ? QStringLiteral("enabled") : QStringLiteral("disabled"))
             .arg(pageList->count()));
    bench::Figure("faults.down.window_shown", shown - spawned, "ms", 0);
    bench::Figure("faults.down.loop_turning", turned - spawned, "ms", 0);
    bench::Figure("faults.down.window_construction", built - created, "ms", 0);
    if (settled) bench::Figure("faults.down.settled", settledAt - spawned, "ms", 0);
    bench::Figure("faults.down.ui_stall", meter.LongestMs(), "ms");
    bench::Figure("faults.down.ui_stall_began", meter.LongestFromMs(), "ms", 0);
    bench::Figure("faults.down.message_boxes", watch.boxes, "boxes", 0);
    bench::Figure("faults.down.result_tabs", FindIn<QTabBar>(form, "bsSkinTabControl1")->count(), "tabs", 0);
    bench::Figure("faults.down.category_nodes", static_cast<double>(nodes.size()), "nodes", 0);
    bench::Figure("faults.down.seller_items", sellerItems, "items", 0);
    bench::Figure("faults.down.seller_records", sellerRecords, "records", 0);
    return 0;
}

int RunChild(int argc, char** argv) {
    const std::string mode = argv[2];
    // The key the announced release is signed with: the window's update
    // takes it when made, and only then fetches the release at all.
    if (mode == "quit-update" && argc >= 5) UpdatePublicKey = argv[4];
    int qtArgc = 1;
    char name[] = "bench_faults";
    char* qtArgv[] = {name, nullptr};
    TApplication app(qtArgc, qtArgv);
    // A shop that cannot be fetched opens the seller's page outside: recorded,
    // never launched.
    RecordingPlatform platform;
    TPlatform::SetInstance(&platform);
    int status = 2;
    if (mode == "silent" && argc >= 4)
        status = RunSilent(argv[3]);
    else if (mode.rfind("quit-", 0) == 0 && argc >= 4)
        status = RunQuit(mode, argv[3]);
    else if (mode == "down" && argc >= 6)
        status = RunDown(argv[3], argv[4], std::atof(argv[5]));
    else
        std::fprintf(stderr, "bench_faults: unknown child %s\n", mode.c_str());
    TPlatform::SetInstance(nullptr);
    if (mode.rfind("quit-", 0) == 0)
        std::printf("opened-outside: %lld\n", static_cast<long long>(platform.opened.size()));
    return status;
}

// ---- the parent ----

using bench::ChildRun;

ChildRun Spawn(const char* self, const QStringList& args, int limitMs) {
    bench::ChildOptions options;
    options.limitMs = limitMs;
    return bench::RunChildProcess(self, args, options);
}

// The last lines a child wrote to its error output, for a run that failed.
void ShowErrors(const ChildRun& run) {
    const QList<QByteArray> lines = run.errors.trimmed().split('\n');
    for (qsizetype i = std::max<qsizetype>(0, lines.size() - 8); i < lines.size(); ++i)
        std::fprintf(stderr, "  | %s\n", lines[i].constData());
}

// Prints a child's figures; false when it gave none.
bool Relay(const char* what, const ChildRun& run) {
    const QStringList lines = run.Lines();
    if (!run.finished || run.crashed || run.exitCode != 0 || lines.isEmpty()) {
        std::printf("%s: not measured (%s)\n", what,
                    !run.finished ? "the child did not end in time"
                    : run.crashed ? "the child crashed"
                                  : "the child failed");
        ShowErrors(run);
        return false;
    }
    for (const QString& l : lines)
        std::printf("%s\n", qPrintable(l));
    return true;
}

// Close to exit of the program with one request stalled; false when the
// stalled state was not reached or the close time is missing.
bool Quit(const char* self, const char* what, const char* mode, const std::string& base,
          const std::string& publicKey = {}) {
    QStringList args = {QString::fromLatin1(mode), QString::fromStdString(base)};
    if (!publicKey.empty()) args << QString::fromStdString(publicKey);
    const ChildRun run = Spawn(self, args, 60000);
    const double closing = run.Value(QStringLiteral("closing-at")).toDouble();
    if (closing <= 0 || run.Value(QStringLiteral("stalled")) != QStringLiteral("yes")) {
        std::printf("quit while %s stalled: not measured (%s)\n", what,
                    closing <= 0 ? "no close was made" : "the request never reached the server");
        ShowErrors(run);
        return false;
    }
    if (!run.finished) {
        std::printf("quit while %s stalled, close to exit: more than %.0f ms (killed; goal %.0f ms)\n", what,
                    run.endedAt - closing, QuitGoalMs);
        return true;
    }
    const double ms = run.endedAt - closing;
    const QString opened = run.Value(QStringLiteral("opened-outside"));
    std::printf("quit while %s stalled, close to exit: %.0f ms (goal <= %.0f ms: %s)\n", what, ms, QuitGoalMs,
                ms <= QuitGoalMs ? "met" : "MISSED");
    std::printf("quit while %s stalled, addresses opened in the browser meanwhile: %s\n", what,
                qPrintable(opened));
    if (run.crashed)
        std::printf("quit while %s stalled, exit: crashed (goal exit code 0: MISSED)\n", what);
    else
        std::printf("quit while %s stalled, exit code: %d (goal 0: %s)\n", what, run.exitCode,
                    run.exitCode == 0 ? "met" : "MISSED");
    // "faults.quit_search.close_to_exit" and so on; a crash gives no exit code.
    const std::string figures =
        "faults." + QString::fromLatin1(mode).replace(QLatin1Char('-'), QLatin1Char('_')).toStdString();
    bench::Figure(figures + ".close_to_exit", ms, "ms", 0);
    if (!run.crashed) bench::Figure(figures + ".exit_code", run.exitCode, "code", 0);
    if (!opened.isEmpty()) bench::Figure(figures + ".opened_outside", opened.toDouble(), "addresses", 0);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::string(argv[1]) == "--child") return RunChild(argc, argv);
    QCoreApplication app(argc, argv);
    const double begun = NowMs();

    // One proxy for the catalogue scenarios, switched at run time; one that
    // announces a release whose archive it never serves. A stalled request is
    // held far beyond the client's limits: the server never answers. Both
    // serve the control paths, which switch the stalls and count the requests.
    // The release is signed, as every release the program installs must be:
    // its signature is served at once, the archive never.
    std::unique_ptr<ProxyProcess> proxy, releaseProxy;
    std::unique_ptr<ScratchDir> releaseDir;
    const MinisignKey key;
    try {
        releaseDir = std::make_unique<ScratchDir>();
        const fs::path archive = releaseDir->path() / "update.zip";
        WriteZip(archive, {{"VelmoraUpdate", "#!/bin/sh\n", 0100755}});
        key.SignFile(archive, ReleaseWords("v1.1", "VelmoraUpdate"));
        proxy = std::make_unique<ProxyProcess>(std::vector<std::string>{"--control", "--stall-ms", "120000"});
        releaseProxy = std::make_unique<ProxyProcess>(std::vector<std::string>{
            "--control", "--stall-ms", "120000", "--release-version", "v1.1", "--update-name",
            "VelmoraUpdate", "--update-archive", archive.string(), "--stall-path", UpdatePath});
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_faults: %s\n", e.what());
        return 1;
    }
    const char* self = argv[0];
    std::printf("bench_faults: offscreen, reference proxies at %s and %s, load average %s\n",
                proxy->baseUrl().c_str(), releaseProxy->baseUrl().c_str(), qPrintable(LoadAverage()));
    std::fflush(stdout);
    bool measured = true;

    measured &=
        Relay("silent server",
              Spawn(self, {QStringLiteral("silent"), QString::fromStdString(proxy->baseUrl())}, 90000));
    std::fflush(stdout);

    SetStall(proxy->baseUrl(), "");
    measured &= Quit(self, "a search", "quit-search", proxy->baseUrl());
    SetStall(proxy->baseUrl(), "");
    measured &= Quit(self, "a shop", "quit-shop", proxy->baseUrl());
    SetStall(proxy->baseUrl(), "");
    measured &= Quit(self, "the update download", "quit-update", releaseProxy->baseUrl(), key.PublicKey());
    std::fflush(stdout);

    int primary = LocalServer::ClosedPort(), fallback = LocalServer::ClosedPort();
    for (int i = 0; i < 10 && fallback == primary; ++i)
        fallback = LocalServer::ClosedPort();
    if (primary <= 0 || fallback <= 0 || primary == fallback) {
        std::printf("servers down: not measured (no free loopback ports)\n");
        measured = false;
    } else {
        const std::string p = "http://127.0.0.1:" + std::to_string(primary);
        const std::string f = "http://127.0.0.1:" + std::to_string(fallback);
        std::printf("servers down, primary and fallback: %s %s\n", p.c_str(), f.c_str());
        measured &= Relay("servers down", Spawn(self,
                                                {QStringLiteral("down"), QString::fromStdString(p),
                                                 QString::fromStdString(f), QString::number(NowMs(), 'f', 3)},
                                                60000));
    }
    std::printf("bench_faults: whole run %.1f s, load average %s\n", (NowMs() - begun) / 1e3,
                qPrintable(LoadAverage()));
    return measured ? 0 : 1;
}
