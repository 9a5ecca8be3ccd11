// "Painted", the same for every benchmark and for every way a page reaches a
// view: once every picture of the page has completed (loaded or failed), the
// next animation frame renders the page; the stamp is taken by a task queued
// from that frame's callback, which runs once the frame's rendering update
// (style, layout, paint) is done. It is stamped in the page with the wall
// clock and read back afterwards, so the reading's own delay does not count.
#pragma once

#include <QElapsedTimer>
#include <QEventLoop>
#include <QString>
#include <QTimer>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include <chrono>
#include <functional>

namespace bench {

// Wall-clock milliseconds, comparable with the page's stamp.
inline double WallMs() {
    using namespace std::chrono;
    return static_cast<double>(duration_cast<microseconds>(system_clock::now().time_since_epoch()).count()) /
           1e3;
}

// Turns the event loop until done() or ms have passed.
inline bool WaitUntil(const std::function<bool()>& done, int ms = 20000) {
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

// Arms the stamp with serial `mark` in the document the page holds now.
inline void ArmPaintStamp(QWebEnginePage* page, int mark) {
    page->runJavaScript(
        QStringLiteral("(function (mark) {"
                       "  window.__paint = {mark: mark, at: 0};"
                       "  var stamp = function () { requestAnimationFrame(function () {"
                       "    var c = new MessageChannel();"
                       "    c.port1.onmessage = function () { if (window.__paint.mark === mark)"
                       "      window.__paint.at = performance.timeOrigin + performance.now(); };"
                       "    c.port2.postMessage(0); }); };"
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

// Waits for the stamp with serial `mark`: its wall time, or 0 when it did not
// come within the wait. Read now and then only: every reading is work for the
// page's thread.
inline double WaitForPaintStamp(QWebEnginePage* page, int mark) {
    double at = 0;
    WaitUntil([&] {
        QEventLoop pause;
        QTimer::singleShot(8, &pause, &QEventLoop::quit);
        pause.exec();
        double read = -1;
        page->runJavaScript(
            QStringLiteral("(window.__paint && window.__paint.mark === %1) ? window.__paint.at : 0")
                .arg(mark),
            QWebEngineScript::ApplicationWorld, [&read](const QVariant& v) { read = v.toDouble(); });
        if (!WaitUntil([&] { return read >= 0; }, 5000)) return false;
        return (at = read) > 0;
    });
    return at;
}

} // namespace bench
