// "Painted", the same for every benchmark and for every way a page reaches a
// view: once every picture of the page has completed (loaded or failed), the
// next animation frame renders the page; the stamp is taken by a task queued
// from that frame's callback, which runs once the frame's rendering update
// (style, layout, paint) is done. It is stamped in the page with the wall
// clock and read back afterwards, so the reading's own delay does not count.
//
// The frame stamp beside it takes the first animation frame after it is
// armed, whatever the pictures are doing: the page's text painted, and the
// body's scrollHeight as that frame laid it out.
#pragma once

#include <QPointer>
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

// Arms the frame stamp with serial `mark` in the document the page holds now:
// the next animation frame, not waiting for pictures. A stamp of that serial
// armed by ArmContentStamp whose content has changed already stays.
inline void ArmFrameStamp(QWebEnginePage* page, int mark) {
    page->runJavaScript(
        QStringLiteral(
            "(function (mark) {"
            "  if (window.__frame && window.__frame.mark === mark && window.__frame.changed) return;"
            "  window.__frame = {mark: mark, at: 0, height: -1};"
            "  requestAnimationFrame(function () {"
            "    var c = new MessageChannel();"
            "    c.port1.onmessage = function () { if (window.__frame.mark !== mark) return;"
            "      window.__frame.height = document.body ? document.body.scrollHeight : -1;"
            "      window.__frame.at = performance.timeOrigin + performance.now(); };"
            "    c.port2.postMessage(0); });"
            "})(%1)")
            .arg(mark),
        QWebEngineScript::ApplicationWorld);
}

// Arms the frame stamp with serial `mark` for the next content written into
// the document the page holds: the first animation frame after the content
// changed, which is the first frame that can show it. Armed before a write
// into the page, it times the write itself rather than the moment the
// program reports it. A page given a new document instead loses it: arm the
// frame stamp of the same serial then (ArmFrameStamp keeps this one when it
// has fired).
inline void ArmContentStamp(QWebEnginePage* page, int mark) {
    page->runJavaScript(
        QStringLiteral("(function (mark) {"
                       "  var f = window.__frame = {mark: mark, at: 0, height: -1, changed: false};"
                       "  var o = new MutationObserver(function () {"
                       "    o.disconnect();"
                       "    if (window.__frame !== f) return;"
                       "    f.changed = true;"
                       "    requestAnimationFrame(function () {"
                       "      var c = new MessageChannel();"
                       "      c.port1.onmessage = function () { if (window.__frame !== f) return;"
                       "        f.height = document.body ? document.body.scrollHeight : -1;"
                       "        f.at = performance.timeOrigin + performance.now(); };"
                       "      c.port2.postMessage(0); }); });"
                       "  o.observe(document, {childList: true, subtree: true});"
                       "})(%1)")
            .arg(mark),
        QWebEngineScript::ApplicationWorld);
}

struct FrameStamp {
    double at = 0;         // wall ms; 0 when it did not come
    int scrollHeight = -1; // document.body.scrollHeight in that frame; -1 without a body
};

// Waits for the frame stamp with serial `mark`, read the way WaitForPaintStamp
// reads its own. A page that goes away meanwhile (a renderer recovered into a
// new one) gives no stamp.
inline FrameStamp WaitForFrameStamp(QWebEnginePage* page, int mark, int timeoutMs = 20000) {
    FrameStamp stamp;
    const QPointer<QWebEnginePage> held(page);
    WaitUntil(
        [&] {
            Settle(8);
            if (!held) return true;
            auto read = std::make_shared<QVariantList>();
            auto answered = std::make_shared<bool>(false);
            held->runJavaScript(QStringLiteral("(window.__frame && window.__frame.mark === %1) ?"
                                               " [window.__frame.at, window.__frame.height] : [0, -1]")
                                    .arg(mark),
                                QWebEngineScript::ApplicationWorld, [read, answered](const QVariant& v) {
                                    *read = v.toList();
                                    *answered = true;
                                });
            if (!WaitUntil([&] { return *answered || !held; }, 5000) || !held) return !held;
            if (read->size() != 2 || (*read)[0].toDouble() <= 0) return false;
            stamp.at = (*read)[0].toDouble();
            stamp.scrollHeight = (*read)[1].toInt();
            return true;
        },
        timeoutMs);
    return stamp;
}

} // namespace bench
