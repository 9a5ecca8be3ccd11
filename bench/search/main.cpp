// Times the search workspace in the real window (offscreen) against the
// reference proxy, and can save a picture of a result page in both modes.
//   bench_search [--screenshots DIR] [--rounds N] [--reload]
// --reload loads a new document for every write (the path before writes into
// the document in place), for comparison in the same build.
//
// Two measures per switch: "loaded" is the view's document-complete
// notification (the window's load event: pictures loaded); "painted" is the
// second animation frame after that, once every picture of the page has
// completed, stamped in the page with the wall clock and read back
// afterwards, so the reading's own delay does not count. Both paths are
// measured the same way.
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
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

#include "service/Http.h"
#include "service/Request.h"
#include "shell/PictureButton.h"
#include "shell/Unit1.h"
#include "shell/WebBrowser.h"
#include "tests/support/ProxyProcess.h"

namespace {

bool WaitUntil(const std::function<bool()>& done, int ms = 20000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms) return false;
        QEventLoop loop;
        QTimer::singleShot(1, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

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

double WallMs() {
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count() / 1e3;
}

// Arms the paint stamp in the page the view holds now (serial `mark`): after
// all pictures completed, two animation frames, then the wall time.
void ArmPaintStamp(TWebBrowser* view, int mark) {
    view->View()->page()->runJavaScript(
        QStringLiteral("(function (mark) {"
                       "  window.__paint = {mark: mark, at: 0};"
                       "  var stamp = function () { requestAnimationFrame(function () {"
                       "    requestAnimationFrame(function () { if (window.__paint.mark === mark)"
                       "      window.__paint.at = performance.timeOrigin + performance.now(); }); }); };"
                       "  var pending = Array.prototype.filter.call(document.images, function (i) {"
                       "    return !i.complete; });"
                       "  var left = pending.length;"
                       "  if (!left) { stamp(); return; }"
                       "  pending.forEach(function (i) { var f = function () { if (--left === 0) stamp(); };"
                       "    i.addEventListener('load', f); i.addEventListener('error', f); });"
                       "})(%1)")
            .arg(mark),
        QWebEngineScript::ApplicationWorld);
}

// Wall time of the stamp with serial `mark`, or 0 while it is not there.
double ReadPaintStamp(TWebBrowser* view, int mark) {
    double at = -1;
    view->View()->page()->runJavaScript(
        QStringLiteral("(window.__paint && window.__paint.mark === %1) ? window.__paint.at : 0").arg(mark),
        QWebEngineScript::ApplicationWorld, [&](const QVariant& v) { at = v.toDouble(); });
    WaitUntil([&] { return at >= 0; });
    return at;
}

struct Figures {
    std::vector<double> ms;
    void Add(double v) { ms.push_back(v); }
    void Print(const char* what) const {
        if (ms.empty()) return;
        std::vector<double> s = ms;
        std::sort(s.begin(), s.end());
        std::printf("%-38s n=%zu median %.1f ms  max %.1f ms\n", what, s.size(), s[s.size() / 2], s.back());
    }
};

} // namespace

int main(int argc, char** argv) {
    HttpGlobalInit();
    TWebBrowser::RegisterSchemes();
    QApplication app(argc, argv);
    QString shots;
    int rounds = 15;
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--reload") TWebBrowser::SetInPlaceWrites(false);
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == "--screenshots")
            shots = argv[++i];
        else if (std::string(argv[i]) == "--rounds")
            rounds = std::max(1, std::atoi(argv[++i]));
    }

    ProxyProcess proxy;
    HttpClient control;
    auto setDelay = [&](int ms) {
        control.Get(proxy.baseUrl() + "/control/faults?delay_ms=" + std::to_string(ms));
    };
    ServerUrl = proxy.baseUrl();
    FallbackServerUrl = proxy.baseUrl();

    QElapsedTimer clock;
    clock.start();
    TForm1 form;
    form.show();
    DoneWatch watch;
    watch.clock = &clock;
    form.installEventFilter(&watch);
    qint64 loadedAt = -1;
    int mark = 0;
    QObject::connect(form.web, &TWebBrowser::DocumentComplete, [&](const QString&) {
        loadedAt = clock.nsecsElapsed();
        ArmPaintStamp(form.web, ++mark);
    });
    // Waits for the paint stamp of the document completed last; wall ms.
    auto painted = [&]() -> double {
        double at = 0;
        // Read now and then only: every reading is work for the page's thread.
        WaitUntil([&] {
            QEventLoop pause;
            QTimer::singleShot(8, &pause, &QEventLoop::quit);
            pause.exec();
            return (at = ReadPaintStamp(form.web, mark)) > 0;
        });
        return at;
    };
    auto idle = [&] { return g_searchIdle && form.bsSkinLinkImage1->isEnabled(); };
    if (!WaitUntil([&] { return form.m_tabs.size() == 1 && idle(); })) {
        std::fprintf(stderr, "first search did not finish\n");
        return 1;
    }

    Figures done, tabSwitch, modeSwitch, stall, searchPaint, tabPaint, modePaint;
    // Words every sample catalogue has many titles with: a word that finds
    // nothing would open the not-found box and hold the benchmark.
    const char* words[] = {"包邮", "特价", "正品", "热卖", "限量", "现货"};
    for (int r = 0; r < rounds; ++r) {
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
        form.bsSkinComboBox1->setEditText(QString::fromUtf8(words[r % 6]));
        form.bsSkinSpinEdit2->setValue(999999999 - r); // every round a new search, not a known tab
        form.bsSkinComboBox3->setCurrentIndex(0);
        setDelay(150); // the search answer takes a while; the loop must keep turning
        const double wall0 = WallMs();
        form.StartSearch();
        if (!WaitUntil([&] { return watch.at > 0 && loadedAt > watch.at && idle(); })) {
            std::fprintf(stderr, "search %d did not finish\n", r);
            return 1;
        }
        ticker.stop();
        setDelay(0);
        done.Add((loadedAt - watch.at) / 1e6);
        stall.Add(longest / 1e6);
        searchPaint.Add(painted() - wall0 - 150);

        // Tab switch and display-mode switch.
        const int other = (form.bsSkinTabControl1->currentIndex() + 1) % form.bsSkinTabControl1->count();
        double w0 = WallMs();
        qint64 t0 = clock.nsecsElapsed();
        loadedAt = -1;
        form.bsSkinTabControl1->setCurrentIndex(other);
        WaitUntil([&] { return loadedAt > t0; });
        tabSwitch.Add((loadedAt - t0) / 1e6);
        tabPaint.Add(painted() - w0);
        w0 = WallMs();
        t0 = clock.nsecsElapsed();
        loadedAt = -1;
        form.bsSkinComboBox4->setCurrentIndex(form.bsSkinComboBox4->currentIndex() == 1 ? 0 : 1);
        emit form.bsSkinComboBox4->activated(form.bsSkinComboBox4->currentIndex());
        WaitUntil([&] { return loadedAt > t0; });
        modeSwitch.Add((loadedAt - t0) / 1e6);
        modePaint.Add(painted() - w0);
    }
    std::printf("bench_search: %d rounds, search answers delayed 150 ms, offscreen, %s\n", rounds,
                form.web->WritesInPlace() ? "writes in place" : "a new document per write");
    done.Print("completion message -> page loaded");
    searchPaint.Print("search click -> painted, minus delay");
    tabSwitch.Print("tab switch -> page loaded");
    tabPaint.Print("tab switch -> page painted");
    modeSwitch.Print("display-mode switch -> page loaded");
    modePaint.Print("display-mode switch -> page painted");
    stall.Print("longest UI stall during a search");

    if (!shots.isEmpty()) {
        for (int mode : {0, 1}) {
            qint64 t0 = clock.nsecsElapsed();
            loadedAt = -1;
            form.bsSkinComboBox4->setCurrentIndex(mode);
            emit form.bsSkinComboBox4->activated(mode);
            WaitUntil([&] { return loadedAt > t0; });
            QEventLoop loop; // let the pictures arrive and the view paint
            QTimer::singleShot(1500, &loop, &QEventLoop::quit);
            loop.exec();
            const QString path = shots + (mode == 1 ? "/search-list.png" : "/search-pictures.png");
            std::printf("%s %s\n", qPrintable(path), form.grab().save(path) ? "saved" : "NOT saved");
        }
    }
    return 0;
}
