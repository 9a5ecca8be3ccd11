// bench_startup: runs itself as child processes (the window, a bare view, the
// window with its six views, a bare program with six views) against a
// reference proxy on loopback and prints the ratios.
//   bench_startup                     the whole comparison
//   bench_startup --rounds N          runs every child N times (default 15)
//   bench_startup --shot FILE         also saves a grab of the window
//   bench_startup --port N            the proxy's port (by default the port of the
//                                     compiled-in credit-icon address when it is free,
//                                     otherwise any free port)
// With VELMORA_BENCH_DETAIL=1 in the environment, each child also lists its
// processes on stderr (kind, PSS, own pages), and the window which renderer
// each of its views has.
#include <QDir>
#include <QFile>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/support/ChildProcess.h"
#include "bench/support/CreditIconPort.h"
#include "bench/support/Figure.h"
#include "bench/support/PaintStamp.h"
#include "bench/support/ProcessMemory.h"
#include "service/Request.h"
#include "shell/Unit1.h"
#include "tests/support/ProxyProcess.h"
#include "tests/support/WindowDriver.h"
#include "ui/Application.h"
#include "ui/web/WebBrowser.h"

namespace {

// Proportional set size of a process and all its descendants, in kB.
long PssTree(pid_t root) {
    return bench::TreeMemory(root).pss;
}

std::function<void()> g_detail; // the window's views and their renderers

// On stderr: every process of the tree, its kind, PSS and own pages.
void PrintTree(pid_t root) {
    const bench::Memory m = bench::TreeMemory(root);
    for (const auto& [pid, pss] : m.pssOf) {
        QFile cmd(QStringLiteral("/proc/%1/cmdline").arg(pid));
        const QByteArray line = cmd.open(QIODevice::ReadOnly) ? cmd.readAll() : QByteArray();
        const int type = line.indexOf("--type=");
        const QByteArray kind = type >= 0 ? line.mid(type + 7).split('\0').value(0) : QByteArray("main");
        std::fprintf(stderr, "  pid %d %-10s pss %6ld kB own %6ld kB\n", pid, kind.constData(), pss,
                     m.ownOf.count(pid) ? m.ownOf.at(pid) : 0L);
    }
}

// Child: prints "<ms from exec to painted> <pss kB>" once its page is painted
// (bench/support/PaintStamp.h: the same definition for the window and the bare
// view). `started` is the parent's wall clock just before the child started.
// The window and the bare programs are set up alike, by the program's own
// application object; only the window differs.
int RunChild(const std::string& mode, const std::string& server, const std::string& shot, double started) {
    int argc = 1;
    char name[] = "bench_startup";
    char* argv[] = {name, nullptr};
    TApplication app(argc, argv);
    bool reported = false;
    auto report = [&](QWebEnginePage* page) {
        if (reported) return;
        reported = true;
        bench::ArmPaintStamp(page, 1);
        const double painted = bench::WaitForPaintStamp(page, 1);
        const double ms = painted > 0 ? painted - started : 0;
        // Let the renderers settle before the memory is read.
        QTimer::singleShot(1500, [ms] {
            if (std::getenv("VELMORA_BENCH_DETAIL")) {
                if (g_detail) g_detail();
                PrintTree(getpid());
            }
            std::printf("%.1f %ld\n", ms, PssTree(getpid()));
            std::fflush(stdout);
            QCoreApplication::quit();
        });
    };
    if (mode == "window") {
        ServerUrl = server;
        FallbackServerUrl = server;
        TForm1 form;
        form.show();
        TWebBrowser* web = FindIn<TWebBrowser>(form, "web");
        const auto* tabs = FindIn<QTabBar>(form, "bsSkinTabControl1");
        // The first result page is in `web` once the first search is handled.
        QObject::connect(web, &TWebBrowser::DocumentComplete, &form, [&] {
            if (!g_searchIdle.load() || tabs->count() == 0) return;
            g_detail = [&form] {
                for (auto* v : form.findChildren<QWebEngineView*>())
                    std::fprintf(stderr, "  view of %s: renderer %lld\n",
                                 qPrintable(v->parentWidget()->objectName()),
                                 v->page() ? qint64(v->page()->renderProcessPid()) : -1LL);
            };
            report(web->View()->page());
            if (!shot.empty())
                QTimer::singleShot(1200, [&] { form.grab().save(QString::fromStdString(shot)); });
        });
        return app.exec();
    }
    const int views = mode == "bare6" ? 6 : 1;
    QWidget window;
    auto* box = new QVBoxLayout(&window);
    window.resize(944, 673);
    int finished = 0;
    for (int i = 0; i < views; ++i) {
        auto* v = new QWebEngineView(&window);
        box->addWidget(v);
        QObject::connect(v, &QWebEngineView::loadFinished, [&, v] {
            if (++finished == views) report(v->page());
        });
        v->load(QUrl(QString::fromStdString(views == 1 ? server + PindaoPath : "about:blank")));
    }
    window.show();
    return app.exec();
}

template <typename T> double Median(std::vector<T> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return static_cast<double>(v[v.size() / 2]);
}

struct Figures {
    double ms = 0;
    long pss = 0;
};

Figures Spawn(const char* self, const std::string& mode, const std::string& server, const std::string& shot) {
    bench::ChildOptions options;
    options.limitMs = 120000;
    options.forwardErrors = true; // the detail lists and the engine's own lines
    const bench::ChildRun run =
        bench::RunChildProcess(self,
                               {QString::fromStdString(mode), QString::fromStdString(server),
                                QString::fromStdString(shot), QString::number(bench::WallMs(), 'f', 3)},
                               options);
    Figures f;
    std::sscanf(run.output.constData(), "%lf %ld", &f.ms, &f.pss);
    return f;
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 6 && std::string(argv[1]) == "--child")
        return RunChild(argv[2], argv[3], argv[4], std::atof(argv[5]));
    std::string shot;
    int rounds = 15;
    // A reference proxy of our own, where the icon address points when it can.
    const int iconPort = bench::CreditIconPort();
    int port = iconPort; // 0: the proxy takes a free port
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::string(argv[i]) == "--shot") shot = argv[i + 1];
        if (std::string(argv[i]) == "--port") port = std::atoi(argv[i + 1]);
        if (std::string(argv[i]) == "--rounds") rounds = std::max(1, std::atoi(argv[i + 1]));
    }

    std::unique_ptr<ProxyProcess> proxy;
    try {
        proxy = std::make_unique<ProxyProcess>(std::vector<std::string>{}, port);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_startup: proxy did not start: %s\n", e.what());
        return 1;
    }
    const std::string server = proxy->baseUrl();
    // Start-up times move a lot from one run to the next: each child runs
    // `rounds` times, in turn, and the medians are reported.
    std::vector<double> windowMs, bareMs, ratios;
    std::vector<long> windowPss, bare6Pss;
    for (int r = 0; r < rounds; ++r) {
        const Figures window = Spawn(argv[0], "window", server, r == 0 ? shot : "");
        const Figures bare = Spawn(argv[0], "bare", server, "");
        const Figures bare6 = Spawn(argv[0], "bare6", server, "");
        windowMs.push_back(window.ms);
        bareMs.push_back(bare.ms);
        if (bare.ms > 0) ratios.push_back(window.ms / bare.ms);
        windowPss.push_back(window.pss);
        bare6Pss.push_back(bare6.pss);
    }
    proxy->stop();

    const double win = Median(windowMs), bare = Median(bareMs);
    const double pssWin = Median(windowPss), pssBare = Median(bare6Pss);
    std::printf("bench_startup: %d rounds, medians; credit icons %s\n", rounds,
                iconPort && proxy->port() == iconPort ? "served"
                                                      : "NOT served (their address is taken or elsewhere)");
    std::printf("start to first result page painted: %.0f ms\n", win);
    std::printf("bare QWebEngineView start to its page painted: %.0f ms\n", bare);
    std::printf("ratio: %.2f (goal <= 1.25); median of the rounds' own ratios %.2f\n",
                bare > 0 ? win / bare : 0.0, Median(ratios));
    std::printf("PSS, window with six views: %.0f kB\n", pssWin);
    std::printf("PSS, bare program with six views: %.0f kB\n", pssBare);
    std::printf("ratio: %.2f (goal <= 1.0)\n", pssBare > 0 ? pssWin / pssBare : 0.0);
    bench::Figure("startup.rounds", rounds, "rounds", 0);
    bench::Figure("startup.window_painted_median", win, "ms");
    bench::Figure("startup.bare_view_painted_median", bare, "ms");
    bench::Figure("startup.painted_ratio", bare > 0 ? win / bare : 0.0, "x", 2);
    bench::Figure("startup.painted_ratio_of_rounds_median", Median(ratios), "x", 2);
    bench::Figure("startup.window_six_views_pss_median", pssWin, "kB", 0);
    bench::Figure("startup.bare_six_views_pss_median", pssBare, "kB", 0);
    bench::Figure("startup.pss_ratio", pssBare > 0 ? pssWin / pssBare : 0.0, "x", 2);
    return 0;
}
