// Helpers of the widget tests: waiting on a nested event loop (never the
// sleeping polls of Qt Test, which starve the browser views), running page
// scripts, and a platform that records instead of launching anything.
#pragma once

#include <QEventLoop>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <functional>
#include <memory>

#include "tests/support/Wait.h"
#include "ui/Platform.h"
#include "ui/web/WebBrowser.h"

// Evaluates a script in the page's own world and waits for its value.
// An answer that comes after the wait gave up lands in the shared state, not
// in a stack frame that is gone.
inline QVariant RunJs(QWebEnginePage* page, const QString& script) {
    struct Answer {
        QVariant value;
        bool done = false;
    };
    auto answer = std::make_shared<Answer>();
    page->runJavaScript(script, QWebEngineScript::MainWorld, [answer](const QVariant& v) {
        answer->value = v;
        answer->done = true;
    });
    WaitUntil([&] { return answer->done; });
    return answer->value;
}

// The same in the page the view shows.
inline QVariant RunJs(TWebBrowser* view, const QString& script) {
    return RunJs(view->View()->page(), script);
}

// Waits until the page shown has settled: it is complete, its pictures are
// in, and it has painted two frames since (a view just put on screen drops
// clicks until it paints), and the script expression `also` holds. The page
// counts the frames it paints, each look asking for the next one.
inline bool WaitForSettledPage(TWebBrowser* view, const QString& also = QStringLiteral("true")) {
    const int painted = RunJs(view, QStringLiteral("window.velmoraTestFrames||0")).toInt();
    const QString settled =
        QStringLiteral("(function(){var w=window;w.velmoraTestFrames=w.velmoraTestFrames||0;"
                       "requestAnimationFrame(function(t){if(t!==w.velmoraTestFrame){"
                       "w.velmoraTestFrame=t;++w.velmoraTestFrames;}});"
                       "return document.readyState=='complete'&&(%1)&&"
                       "Array.prototype.every.call(document.images,function(i){return i.complete;})&&"
                       "w.velmoraTestFrames>=%2;})()")
            .arg(also, QString::number(painted + 2)); // at once: `also` may hold a %
    return WaitUntil([&] { return RunJs(view, settled).toBool(); });
}

// Clicks the left button where the index-th element matching selector is shown
// in the view, as a user's click in the page; false when there is no such
// element.
inline bool ClickElement(TWebBrowser* view, const QString& selector, int index = 0) {
    const QString script =
        QStringLiteral("(function(){var e=document.querySelectorAll('%1')[%2];if(!e)return [];"
                       "e.scrollIntoView({block:'center'});var b=e.getBoundingClientRect();"
                       "return [b.left+b.width/2,b.top+b.height/2];})()")
            .arg(selector)
            .arg(index);
    const QVariantList at = RunJs(view, script).toList();
    QWidget* target = view->View()->focusProxy();
    if (at.size() != 2 || !target) return false;
    QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(qRound(at[0].toDouble()), qRound(at[1].toDouble())));
    return true;
}

// Records what would have left the program: addresses opened in the user's
// browser, calculators and browsers started.
class RecordingPlatform : public TPlatform {
public:
    QStringList opened;
    int calculators = 0, browsers = 0;
    void ShellOpen(const QString& url) override { opened << url; }
    bool StartCalculator() override { return ++calculators, true; }
    void StartWebBrowser() override { ++browsers; }
};
