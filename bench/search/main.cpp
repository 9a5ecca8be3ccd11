// Times the search workspace in the real window (offscreen) against the
// reference proxy, and can save a picture of a result page in both modes.
//   bench_search [--screenshots DIR] [--rounds N] [--reload] [--no-keep]
// --reload loads a new document for every write (the path before writes into
// the document in place), --no-keep writes every document into the page shown
// (the path before the result view kept documents), for comparison in the
// same build.
//
// Two measures per switch: "loaded" is the view's document-complete
// notification (the window's load event: pictures loaded); "painted" is the
// paint stamp of bench/support/PaintStamp.h. Both paths are measured the same
// way.
#include <QComboBox>
#include <QElapsedTimer>
#include <QSpinBox>
#include <QTabBar>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bench/support/CreditIconPort.h"
#include "bench/support/Figure.h"
#include "bench/support/PaintStamp.h"
#include "service/Http.h"
#include "service/Request.h"
#include "shell/Unit1.h"
#include "tests/support/ProxyProcess.h"
#include "tests/support/Wait.h"
#include "tests/support/WindowDriver.h"
#include "ui/Application.h"
#include "ui/Messages.h"
#include "ui/PictureButton.h"
#include "ui/web/WebBrowser.h"

namespace {

using bench::ArmPaintStamp;
using bench::WaitForPaintStamp;
using bench::WallMs;

constexpr int WaitMs = 20000; // for a search, a switch or the first page

// Time of the completion message's arrival at the window.
class DoneWatch : public QObject {
public:
    qint64 at = -1;
    QElapsedTimer* clock = nullptr;
    bool eventFilter(QObject*, QEvent* e) override {
        if (EventMessage(e) == WM_SEARCH_DONE) at = clock->nsecsElapsed();
        return false;
    }
};

struct Figures {
    std::vector<double> ms;
    void Add(double v) { ms.push_back(v); }
    // The line for people, then the figures "search.<name>_median" and
    // "search.<name>_max".
    void Print(const std::string& name, const char* what) const {
        if (ms.empty()) return;
        std::vector<double> s = ms;
        std::sort(s.begin(), s.end());
        std::printf("%-38s n=%zu median %.1f ms  max %.1f ms\n", what, s.size(), s[s.size() / 2], s.back());
        bench::Figure("search." + name + "_median", s[s.size() / 2], "ms");
        bench::Figure("search." + name + "_max", s.back(), "ms");
    }
};

} // namespace

int main(int argc, char** argv) {
    TApplication app(argc, argv);
    QString shots;
    int rounds = 15;
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--reload") TWebBrowser::SetInPlaceWrites(false);
    // --no-keep: the result view keeps no document out of sight.
    bool keep = true;
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--no-keep") keep = false;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == "--screenshots")
            shots = argv[++i];
        else if (std::string(argv[i]) == "--rounds")
            rounds = std::max(1, std::atoi(argv[++i]));
    }

    const int iconPort = bench::CreditIconPort();
    ProxyProcess proxy({"--control"}, iconPort); // its control path sets the search delay
    HttpClient control;
    auto setDelay = [&](int ms) {
        // The search answer only: pictures come at once, as from a nearby cache.
        control.Get(proxy.baseUrl() + "/control/faults?delay_ms=" + std::to_string(ms) +
                    "&delay=/aobao/tbk_items.php");
    };
    ServerUrl = proxy.baseUrl();
    FallbackServerUrl = proxy.baseUrl();

    QElapsedTimer clock;
    clock.start();
    TForm1 form;
    // The controls a user works with, by their names.
    TWebBrowser* web = FindIn<TWebBrowser>(form, "web");
    auto* searchButton = FindIn<TPictureButton>(form, "bsSkinLinkImage1");
    auto* keyword = FindIn<QComboBox>(form, "bsSkinComboBox1");
    auto* highPrice = FindIn<QSpinBox>(form, "bsSkinSpinEdit2");
    auto* region = FindIn<QComboBox>(form, "bsSkinComboBox3");
    auto* displayMode = FindIn<QComboBox>(form, "bsSkinComboBox4");
    auto* tabs = FindIn<QTabBar>(form, "bsSkinTabControl1");
    if (!keep) web->KeepDocuments(0);
    form.show();
    DoneWatch watch;
    watch.clock = &clock;
    form.installEventFilter(&watch);
    qint64 loadedAt = -1;
    int mark = 0;
    QObject::connect(web, &TWebBrowser::DocumentComplete, [&](const QString&) {
        loadedAt = clock.nsecsElapsed();
        ArmPaintStamp(web->View()->page(), ++mark);
    });
    // The paint stamp of the document completed last; wall ms.
    auto painted = [&] { return WaitForPaintStamp(web->View()->page(), mark); };
    auto idle = [&] { return SearchIdle(form); };
    if (!WaitUntil([&] { return tabs->count() == 1 && idle(); }, WaitMs)) {
        std::fprintf(stderr, "first search did not finish\n");
        return 1;
    }

    Figures answered, done, tabSwitch, modeSwitch, stall, searchPaint, tabPaint, modePaint;
    // The words come round again every six rounds, with the same items and
    // the same display mode: from then on the engine has their pictures.
    Figures searchPaintNew, searchPaintSeen;
    // Words every sample catalogue has many titles with: a word that finds
    // nothing would open the not-found box and hold the benchmark.
    const char* words[] = {"包邮", "特价", "正品", "热卖", "限量", "现货"};
    // One round more than asked, the first not counted: it pays for what the
    // window does once only (first switches between its views and pages).
    for (int r = -1; r < rounds; ++r) {
        // A new search; the loop's longest gap is measured by a 1 ms timer.
        qint64 lastTick = clock.nsecsElapsed(), longest = 0;
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            longest = std::max(longest, now - lastTick);
            lastTick = now;
        });
        ticker.start(1);
        watch.at = -1;
        loadedAt = -1;
        keyword->setEditText(QString::fromUtf8(words[(r + 6) % 6]));
        highPrice->setValue(999999999 - r); // every round a new search, not a known tab
        region->setCurrentIndex(0);
        setDelay(150); // the search answer takes a while; the loop must keep turning
        const double wall0 = WallMs();
        const qint64 clicked = clock.nsecsElapsed();
        emit searchButton->clicked(); // the search picture clicked
        if (!WaitUntil([&] { return watch.at > 0 && loadedAt > watch.at && idle(); }, WaitMs)) {
            std::fprintf(stderr, "search %d did not finish\n", r);
            return 1;
        }
        ticker.stop();
        setDelay(0);
        answered.Add((watch.at - clicked) / 1e6 - 150);
        done.Add((loadedAt - watch.at) / 1e6);
        stall.Add(longest / 1e6);
        searchPaint.Add(painted() - wall0 - 150);
        (r + 1 < 6 ? searchPaintNew : searchPaintSeen).Add(searchPaint.ms.back());

        // Tab switch and display-mode switch.
        const int other = (tabs->currentIndex() + 1) % tabs->count();
        double w0 = WallMs();
        qint64 t0 = clock.nsecsElapsed();
        loadedAt = -1;
        tabs->setCurrentIndex(other);
        WaitUntil([&] { return loadedAt > t0; }, WaitMs);
        tabSwitch.Add((loadedAt - t0) / 1e6);
        tabPaint.Add(painted() - w0);
        w0 = WallMs();
        t0 = clock.nsecsElapsed();
        loadedAt = -1;
        displayMode->setCurrentIndex(displayMode->currentIndex() == 1 ? 0 : 1);
        emit displayMode->activated(displayMode->currentIndex());
        WaitUntil([&] { return loadedAt > t0; }, WaitMs);
        modeSwitch.Add((loadedAt - t0) / 1e6);
        modePaint.Add(painted() - w0);
        if (r < 0)
            for (Figures* f : {&answered, &done, &tabSwitch, &modeSwitch, &stall, &searchPaint, &tabPaint,
                               &modePaint, &searchPaintNew, &searchPaintSeen})
                f->ms.clear();
    }
    std::printf(
        "bench_search: %d rounds after one of warm-up, search answers delayed 150 ms, offscreen, %s, %s\n",
        rounds, web->WritesInPlace() ? "writes in place" : "a new document per write",
        iconPort ? "credit icons served" : "credit icons NOT served (their address is taken or elsewhere)");
    bench::Figure("search.rounds", rounds, "rounds", 0);
    answered.Print("click_to_answer", "search click -> answer, minus delay");
    done.Print("done_to_loaded", "completion message -> page loaded");
    searchPaint.Print("click_to_painted", "search click -> painted, minus delay");
    searchPaintNew.Print("click_to_painted_new_pictures", "  of which pictures new to the engine");
    searchPaintSeen.Print("click_to_painted_seen_pictures", "  of which pictures it has seen");
    tabSwitch.Print("tab_switch_loaded", "tab switch -> page loaded");
    tabPaint.Print("tab_switch_painted", "tab switch -> page painted");
    modeSwitch.Print("mode_switch_loaded", "display-mode switch -> page loaded");
    modePaint.Print("mode_switch_painted", "display-mode switch -> page painted");
    stall.Print("ui_stall", "longest UI stall during a search");

    if (!shots.isEmpty()) {
        for (int mode : {0, 1}) {
            qint64 t0 = clock.nsecsElapsed();
            loadedAt = -1;
            displayMode->setCurrentIndex(mode);
            emit displayMode->activated(mode);
            WaitUntil([&] { return loadedAt > t0; }, WaitMs);
            Settle(1500); // let the pictures arrive and the view paint
            const QString path = shots + (mode == 1 ? "/search-list.png" : "/search-pictures.png");
            std::printf("%s %s\n", qPrintable(path), form.grab().save(path) ? "saved" : "NOT saved");
        }
    }
    return 0;
}
