// "Painted", the same for every benchmark and for every way a page reaches a
// view: once every picture of the page has completed (loaded or failed), the
// next animation frame renders the page; the stamp is taken by a task queued
// from that frame's callback, which runs once the frame's rendering update
// (style, layout, paint) is done. It is stamped in the page with the wall
// clock and read back afterwards, so the reading's own delay does not count.
#pragma once

#include <QString>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include <chrono>
#include <memory>

#include "tests/support/Wait.h"

namespace bench {

// Wall-clock milliseconds, comparable with the page's stamp.
inline double WallMs() {
    using namespace std::chrono;
    return static_cast<double>(duration_cast<microseconds>(system_clock::now().time_since_epoch()).count()) /
           1e3;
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
// page's thread. Each reading waits for the page's answer inside the wait for
// the stamp; an answer that comes after its own wait gave up lands in the
// shared value, not in a stack frame that is gone.
inline double WaitForPaintStamp(QWebEnginePage* page, int mark) {
    double at = 0;
    WaitUntil(
        [&] {
            Settle(8);
            auto read = std::make_shared<double>(-1);
            page->runJavaScript(
                QStringLiteral("(window.__paint && window.__paint.mark === %1) ? window.__paint.at : 0")
                    .arg(mark),
                QWebEngineScript::ApplicationWorld, [read](const QVariant& v) { *read = v.toDouble(); });
            if (!WaitUntil([&] { return *read >= 0; }, 5000)) return false;
            return (at = *read) > 0;
        },
        20000);
    return at;
}

} // namespace bench
