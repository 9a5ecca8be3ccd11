// Times the search workspace in the real window (offscreen) against the
// reference proxy, and can save a picture of a result page in both modes.
//   bench_search [--screenshots DIR] [--rounds N] [--reload] [--no-keep] [--distant]
// --reload loads a new document for every write (the path before writes into
// the document in place), --no-keep writes every document into the page shown
// (the path before the result view kept documents), for comparison in the
// same build.
//
// Two measures per switch: "loaded" is the view's document-complete
// notification (the window's load event: pictures loaded); "painted" is the
// paint stamp of bench/support/PaintStamp.h. Both paths are measured the same
// way.
//
// --distant serves the pictures as a distant host does (each one 150-400 ms
// late, one in twenty answered 503) and prints its figures as "network.*"
// instead of "search.*". It also times what such a host makes visible: the
// search answer to the new page's text painted (and whether the bar's range
// then fits the page), and every renderer on screen killed to every view
// painted again; its UI stall covers the whole round.
#include <QComboBox>
#include <QElapsedTimer>
#include <QPointer>
#include <QSpinBox>
#include <QTabBar>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <sys/types.h>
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
#include "ui/MyScrollBar.h"
#include "ui/PictureButton.h"
#include "ui/web/WebBrowser.h"
#include "ui/web/WebPage.h"

namespace {

using bench::ArmFrameStamp;
using bench::ArmPaintStamp;
using bench::WaitForFrameStamp;
using bench::WaitForPaintStamp;
using bench::WallMs;

constexpr int WaitMs = 20000; // for a search, a switch or the first page

// Time of the completion message's arrival at the window, on the window's
// clock and on the wall clock of the paint stamps.
class DoneWatch : public QObject {
public:
    qint64 at = -1;
    double wall = 0;
    QElapsedTimer* clock = nullptr;
    std::function<void()> arrived; // called as it arrives, before the window handles it
    bool eventFilter(QObject*, QEvent* e) override {
        if (EventMessage(e) == WM_SEARCH_DONE) {
            at = clock->nsecsElapsed();
            wall = WallMs();
            if (arrived) arrived();
        }
        return false;
    }
};

// The figures' names begin with "search." or, with --distant, "network.".
std::string Prefix = "search.";

struct Figures {
    std::vector<double> ms;
    void Add(double v) { ms.push_back(v); }
    // The line for people, then the figures "<prefix><name>_median" and
    // "<prefix><name>_max".
    void Print(const std::string& name, const char* what) const {
        if (ms.empty()) return;
        std::vector<double> s = ms;
        std::sort(s.begin(), s.end());
        std::printf("%-38s n=%zu median %.1f ms  max %.1f ms\n", what, s.size(), s[s.size() / 2], s.back());
        bench::Figure(Prefix + name + "_median", s[s.size() / 2], "ms");
        bench::Figure(Prefix + name + "_max", s.back(), "ms");
    }
};

TWebPage* ShownPage(const TWebBrowser* view) {
    return static_cast<TWebPage*>(view->View()->page());
}

// The first measurement of the result view's bar after the search answer at
// which the page shown holds the new document: the bar as it was then, and
// the frame stamp armed in that page at that moment.
struct TextPaint {
    bool watching = false;
    QByteArray before; // the document shown before the search
    bool seen = false;
    QPointer<QWebEnginePage> page;
    int mark = 0;
    bool barEnabled = false;
    int barMax = 0;
    int barPageSize = 0;
    int viewHeight = 0;
};

// The views on screen with a renderer, their renderers killed at once, and
// the time until every one of them has painted its page again (wall ms from
// the kill to the last view's frame stamp); 0 when one did not come back.
// `killed` names the views and counts the renderers, for people.
double KillRenderers(const QWidget& window, int& frameMark, std::string& killed) {
    struct Watched {
        TWebBrowser* view = nullptr;
        bool ended = false; // the page shown at the kill reported its renderer's end
        bool armed = false;
        QPointer<QWebEnginePage> page;
        int mark = 0;
    };
    std::vector<Watched> views;
    std::set<qint64> pids;
    for (TWebBrowser* view : window.findChildren<TWebBrowser*>()) {
        if (!view->isVisible() || !view->View()->page()->renderProcessPid()) continue;
        views.emplace_back();
        views.back().view = view;
        pids.insert(view->View()->page()->renderProcessPid());
    }
    std::map<const TWebBrowser*, TMyScrollBar*> bars;
    for (TMyScrollBar* bar : window.findChildren<TMyScrollBar*>())
        if (bar->m_web) bars[bar->m_web] = bar;
    if (views.empty()) return 0;
    killed.clear();
    for (const Watched& w : views)
        killed += w.view->objectName().toStdString() + " ";
    killed += "on " + std::to_string(pids.size()) + " renderer(s)";

    QObject scope; // the connections below end with it
    for (Watched& w : views) {
        // Back once the view reports the page again (its load completed, or
        // its bar measured it) with a renderer and, for a written page, its
        // document parsed; the stamp is armed in the page shown then.
        auto back = [&w, &frameMark] {
            if (!w.ended || w.armed) return;
            TWebPage* page = ShownPage(w.view);
            if (!page->renderProcessPid() || (page->HoldsGenerated() && !page->Document().parsed)) return;
            w.armed = true;
            w.page = page;
            w.mark = ++frameMark;
            ArmFrameStamp(page, w.mark);
        };
        QObject::connect(w.view->View()->page(), &QWebEnginePage::renderProcessTerminated, &scope,
                         [&w] { w.ended = true; });
        QObject::connect(w.view, &TWebBrowser::DocumentComplete, &scope, back);
        if (bars.count(w.view)) QObject::connect(bars[w.view], &TMyScrollBar::RangeUpdated, &scope, back);
    }
    const double killedAt = WallMs();
    for (qint64 pid : pids)
        ::kill(static_cast<pid_t>(pid), SIGKILL);
    const bool allBack = WaitUntil(
        [&] { return std::all_of(views.begin(), views.end(), [](const Watched& w) { return w.armed; }); },
        WaitMs);
    double last = 0;
    for (const Watched& w : views) {
        const double at = w.armed && w.page ? WaitForFrameStamp(w.page, w.mark, 5000).at : 0;
        if (at <= 0) {
            std::fprintf(stderr, "view %s did not paint again after its renderer was killed%s\n",
                         qPrintable(w.view->objectName()),
                         w.view->GaveUpRecovering() ? " (it gave up recovering)" : "");
            return 0;
        }
        last = std::max(last, at - killedAt);
    }
    return allBack ? last : 0;
}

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
    bool distant = false;
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--distant") distant = true;
    if (distant) Prefix = "network.";
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == "--screenshots")
            shots = argv[++i];
        else if (std::string(argv[i]) == "--rounds")
            rounds = std::max(1, std::atoi(argv[++i]));
    }

    const int iconPort = bench::CreditIconPort();
    // Its control path sets the search delay. A distant picture host answers
    // late and now and then not at all; the fixed seed makes every run draw
    // the same delays and failures.
    std::vector<std::string> proxyArgs = {"--control"};
    if (distant)
        proxyArgs.insert(proxyArgs.end(),
                         {"--picture-delay-ms", "150-400", "--picture-fail-percent", "5", "--seed", "1"});
    ProxyProcess proxy(proxyArgs, iconPort);
    HttpClient control;
    auto setDelay = [&](int ms) {
        // The search answer only: the pictures keep their own delays (none
        // unless distant).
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
    auto* bar = FindIn<TMyScrollBar>(form, "ScrollBar");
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
    int frameMark = 0; // the frame stamps' own serials: `mark` stays the paint stamp's
    TextPaint text;
    QObject::connect(bar, &TMyScrollBar::RangeUpdated, [&] {
        if (!text.watching || text.seen || watch.at < 0) return;
        TWebPage* page = ShownPage(web);
        if (!page->Document().parsed || page->Document().bytes == text.before) return;
        text.seen = true;
        text.page = page;
        text.barEnabled = bar->isEnabled();
        text.barMax = bar->Max();
        text.barPageSize = bar->PageSize();
        text.viewHeight = web->ViewHeight();
        ArmFrameStamp(page, text.mark); // for a page given a new document rather than written into
    });
    // The answer's page is written into one of the view's pages: each of them
    // stamps the first frame after its content changes, which is the first
    // frame that shows the new text.
    watch.arrived = [&] {
        if (!text.watching) return;
        text.mark = ++frameMark;
        for (TWebPage* page : web->findChildren<TWebPage*>())
            bench::ArmContentStamp(page, text.mark);
    };
    auto idle = [&] { return SearchIdle(form); };
    if (!WaitUntil([&] { return tabs->count() == 1 && idle(); }, WaitMs)) {
        std::fprintf(stderr, "first search did not finish\n");
        return 1;
    }

    Figures answered, done, tabSwitch, modeSwitch, stall, searchPaint, tabPaint, modePaint;
    // The words come round again every six rounds, with the same items and
    // the same display mode: from then on the engine has their pictures.
    Figures searchPaintNew, searchPaintSeen;
    // Distant only: the answer to the text painted, the renderers' recovery,
    // the longest stall over the whole round.
    Figures textPaint, recovery, stallRound;
    int rangeRight = 0;
    std::string killed; // the views whose renderers the last round killed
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
        text = TextPaint();
        text.before = ShownPage(web)->Document().bytes;
        text.watching = distant;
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
        if (!distant) ticker.stop(); // a distant round keeps it through the switches and the recovery
        stall.Add(longest / 1e6);
        setDelay(0);
        answered.Add((watch.at - clicked) / 1e6 - 150);
        done.Add((loadedAt - watch.at) / 1e6);
        if (distant) {
            // The bar's measurement of the new page may come after the load.
            WaitUntil([&] { return text.seen; }, WaitMs);
            const bench::FrameStamp frame =
                text.seen && text.page ? WaitForFrameStamp(text.page, text.mark) : bench::FrameStamp();
            text.watching = false;
            if (frame.at > 0) {
                textPaint.Add(frame.at - watch.wall);
                // The bar must fit the page as that frame laid it out.
                const bool right = frame.scrollHeight > text.viewHeight
                                       ? text.barEnabled && text.barMax == frame.scrollHeight &&
                                             text.barPageSize == text.viewHeight
                                       : !text.barEnabled;
                if (r >= 0) rangeRight += right;
                if (!right)
                    std::printf("round %d: bar %s, max %d, page size %d; view height %d, scrollHeight %d\n",
                                r, text.barEnabled ? "enabled" : "disabled", text.barMax, text.barPageSize,
                                text.viewHeight, frame.scrollHeight);
            } else {
                std::fprintf(stderr, "round %d: the new page's text was not seen painted\n", r);
            }
        }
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
        if (distant) {
            const double back = KillRenderers(form, frameMark, killed);
            if (back > 0)
                recovery.Add(back);
            else
                std::fprintf(stderr, "round %d: a view did not paint again after its renderer was killed\n",
                             r);
            ticker.stop();
            stallRound.Add(longest / 1e6);
        }
        if (r < 0)
            for (Figures* f :
                 {&answered, &done, &tabSwitch, &modeSwitch, &stall, &searchPaint, &tabPaint, &modePaint,
                  &searchPaintNew, &searchPaintSeen, &textPaint, &recovery, &stallRound})
                f->ms.clear();
    }
    std::printf("bench_search: %d rounds after one of warm-up, search answers delayed 150 ms, %s, offscreen, "
                "%s, %s\n",
                rounds, distant ? "pictures 150-400 ms late and 5 % failing" : "pictures at once",
                web->WritesInPlace() ? "writes in place" : "a new document per write",
                iconPort ? "credit icons served"
                         : "credit icons NOT served (their address is taken or elsewhere)");
    bench::Figure(Prefix + "rounds", rounds, "rounds", 0);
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
    if (distant) {
        textPaint.Print("done_to_text_painted", "completion message -> text painted");
        bench::Figure(Prefix + "range_right_rounds", rangeRight, "rounds", 0);
        recovery.Print("renderers_killed_to_painted", "renderers killed -> views painted");
        std::printf("  renderers killed in a round: of the views %s\n", killed.c_str());
        stallRound.Print("ui_stall_round", "longest UI stall, whole round");
    }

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
