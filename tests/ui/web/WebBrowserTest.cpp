// The browser-view facade: the document it is given, its notifications, and
// the loads it holds back or lets go.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <optional>
#include <vector>

#include "tests/support/QtTestUtil.h"
#include "tests/ui/web/BrowserFixture.h"
#include "ui/web/WebBrowser.h"

// Each case pairs the input text with the expected bytes. For "a\nb", the LF becomes CRLF and the
// last line also gets a CRLF, giving "a\r\nb\r\n". A lone CR is treated like an LF, and empty
// input gives no bytes at all.
TEST(EncodeDocument, LineEndsAndEncoding) {
    const struct {
        const char* name;
        std::string html;
        QByteArray bytes;
    } cases[] = {
        {"LfJoinedWithCrLf", "a\nb", "a\r\nb\r\n"},
        {"CrLfKept", "a\r\nb\r\n", "a\r\nb\r\n"},
        {"LoneCr", "a\rb", "a\r\nb\r\n"},
        {"EmptyLineKept", "a\n\nb", "a\r\n\r\nb\r\n"},
        {"Empty", "", ""},
        {"Chinese", "中文", "\xd6\xd0\xce\xc4\r\n"},
        {"OutsideGbkFourBytes", "\xe2\x82\xac", "\xa2\xe3\r\n"},
        {"InvalidUtf8Replaced", "\xff", QByteArray("\x84\x31\xa4\x37\r\n", 6)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EncodeDocument(c.html), c.bytes) << c.name;
}

TEST_F(BrowserFixture, NoDocumentBeforeTheFirstNavigation) {
    // A view that was never navigated has no document and reports an empty location.
    EXPECT_FALSE(view->HasDocument());
    EXPECT_EQ(view->LocationURL(), QString());
    QSignalSpy progress(view.get(), &TWebBrowser::ProgressChange);
    WriteHtml(view.get(), TestPageHead + "<body id=marker>x</body></html>");
    // No ProgressChange arrives within half a second, so a write before any navigation starts no
    // load.
    EXPECT_FALSE(progress.wait(500));
    bool called = false;
    view->BodyScrollHeight([&](std::optional<int> h) {
        called = true;
        EXPECT_FALSE(h.has_value());
    });
    // Checked right after the call, so BodyScrollHeight answers synchronously with nullopt when
    // there is no document, rather than never.
    EXPECT_TRUE(called);
}

TEST_F(BrowserFixture, WrittenChineseTextArrivesIntact) {
    // The text mixes Chinese with a euro sign and an emoji, so the encoding round trip must keep
    // characters from several ranges intact.
    const std::string text = "淘宝卖家 所有类目 €😀";
    Write(TestPageHead + "<body><p id=marker>" + text + "</p></body></html>");
    EXPECT_EQ(RunJs(view.get(), "document.getElementById('marker').textContent").toString(),
              QString::fromStdString(text));
    // Comparing in upper case makes the check independent of the letter case the engine reports
    // for the charset.
    EXPECT_EQ(RunJs(view.get(), "document.characterSet").toString().toUpper(), QStringLiteral("GB18030"));
}

TEST_F(BrowserFixture, ProgressAndCompletionOfAWrittenPage) {
    // Navigating first gives the view a document, so the write below is loaded. The test above
    // shows that a write without one starts nothing.
    view->Navigate(QStringLiteral("about:blank"));
    QSignalSpy progress(view.get(), &TWebBrowser::ProgressChange);
    QSignalSpy complete(view.get(), &TWebBrowser::DocumentComplete);
    WriteHtml(view.get(), TestPageHead + "<body id=marker>x</body></html>");
    ASSERT_TRUE(WaitUntil([&] { return complete.count() > 0; }));
    EXPECT_GE(progress.count(), 1);
    // A written page completes under DocumentBase, not under the about:blank it replaced.
    EXPECT_EQ(complete.last().at(0).toString(), TWebBrowser::DocumentBase().toString());
}

// A view that starts hidden, or is held, loads nothing until it is shown and
// no longer held, then the last document it was given; one that is never
// let go never starts a load.
TEST(DeferredView, LoadsItsLastDocumentOnceNothingHoldsItBack) {
    // Show makes the panel visible and Resume calls ResumeLoads. A case loads only after all of
    // its steps have run.
    enum Step { Show, Resume };
    const struct {
        const char* name;
        bool hidden, held;
        std::vector<Step> steps; // the last one lets it load
    } cases[] = {
        {"hidden until shown", true, false, {Show}},
        {"held until resumed", false, true, {Resume}},
        {"held and hidden, shown first", true, true, {Show, Resume}},
        {"held and hidden, resumed first", true, true, {Resume, Show}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget panel;
        panel.resize(500, 400);
        // The view is a child of the panel, so it is deleted with the panel at the end of each
        // pass.
        auto* view = new TWebBrowser(&panel);
        view->resize(500, 400);
        if (c.hidden)
            view->DeferUntilShown();
        else
            panel.show();
        if (c.held) view->HoldLoads();
        // Spying on the page's own loadStarted catches any load, including one the view does not
        // report.
        QSignalSpy started(view->View()->page(), &QWebEnginePage::loadStarted);
        QSignalSpy done(view, &TWebBrowser::DocumentComplete);
        view->Navigate(QStringLiteral("about:blank"));
        // Of the three loads given here, only the last write should ever start.
        WriteHtml(view, TestPageHead + "<body><p id=marker>first</p></body></html>");
        WriteHtml(view, TestPageHead + "<body><p id=marker>second</p></body></html>");
        EXPECT_TRUE(view->HasDocument());
        for (const Step step : c.steps) {
            EXPECT_TRUE(view->HasWaitingLoad());
            // Starting at 1 tells a nullopt answer apart from a callback that never ran.
            std::optional<int> height = 1;
            view->BodyScrollHeight([&](std::optional<int> h) { height = h; });
            EXPECT_EQ(height, std::nullopt) << "nothing to measure before it loads";
            // The pause gives a wrongly started load time to show up before checking that nothing
            // has started yet.
            done.wait(300);
            EXPECT_EQ(started.count(), 0);
            if (step == Show)
                panel.show();
            else
                view->ResumeLoads();
        }
        ASSERT_TRUE(WaitUntil([&] { return done.count() > 0; }));
        EXPECT_FALSE(view->HasWaitingLoad());
        EXPECT_EQ(RunJs(view, "document.getElementById('marker').textContent").toString(),
                  QStringLiteral("second"));
        EXPECT_EQ(started.count(), 1) << "one load for the last document only";
    }
}

// The last load a hidden view was given is the one it loads: a navigation
// drops the document written before it.
TEST(DeferredView, ANavigationAfterAWriteIsWhatLoads) {
    QWidget panel;
    panel.resize(500, 400);
    auto* view = new TWebBrowser(&panel);
    view->resize(500, 400);
    view->DeferUntilShown();
    QSignalSpy done(view, &TWebBrowser::DocumentComplete);
    view->Navigate(QStringLiteral("about:blank"));
    WriteHtml(view, TestPageHead + "<body><p id=marker>written</p></body></html>");
    // The later navigation replaces the write still waiting, so about:blank is what loads once the
    // panel shows.
    view->Navigate(QStringLiteral("about:blank"));
    panel.show();
    ASSERT_TRUE(WaitUntil([&] { return done.count() > 0; }));
    EXPECT_EQ(done.last().at(0).toString(), QStringLiteral("about:blank"));
    EXPECT_TRUE(RunJs(view, "document.getElementById('marker') === null").toBool());
    EXPECT_EQ(view->LocationURL(), QStringLiteral("about:blank"));
}

// A view nothing shows lets its page go once the load finished: no renderer
// is left for it, its location stays, and it can still be given a document
// later.
TEST_F(BrowserFixture, ReleasedAfterItsLoadKeepsItsLocation) {
    // The page pointer is kept to detect when the view swaps in a replacement page after the load.
    const QWebEnginePage* loaded = view->View()->page();
    QSignalSpy done(view.get(), &TWebBrowser::DocumentComplete);
    view->ReleaseWhenLoaded();
    view->Navigate(QStringLiteral("about:blank"));
    ASSERT_TRUE(WaitUntil([&] { return done.count() > 0 && view->View()->page() != loaded; }));
    EXPECT_TRUE(view->View()->page()->url().isEmpty()) << "the new page has loaded nothing";
    QSignalSpy started(view->View()->page(), &QWebEnginePage::renderProcessPidChanged);
    // Waiting 1.5 s without a pid change shows that the replacement page stays without a renderer.
    EXPECT_FALSE(started.wait(1500)) << "the page let go started a renderer of its own";
    EXPECT_EQ(view->View()->page()->renderProcessPid(), 0);
    EXPECT_EQ(view->LocationURL(), QStringLiteral("about:blank"));
    EXPECT_TRUE(view->HasDocument());
    // The view still takes a new document after its page was let go.
    Write(TestPageHead + "<body><p id=marker>again</p></body></html>");
}
