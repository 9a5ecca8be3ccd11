// The browser-view facade: written pages, navigation hook, new windows,
// notifications and the hidden page scrollbar.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "tests/support/LocalServer.h"
#include "tests/support/QtTestUtil.h"
#include "ui/Platform.h"
#include "ui/web/WebBrowser.h"

namespace {

// Every page these tests write starts with this head, which declares gb2312 in a meta tag;
// WrittenChineseTextArrivesIntact expects the page to report GB18030 as its character set under
// it.
const std::string kHead =
    "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html;charset=gb2312\" />"
    "</head>";

// Each test gets a shown 500 by 400 TWebBrowser, and the platform singleton points at a
// RecordingPlatform whose opened list collects the URLs handed to the external browser.
class BrowserFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The recording platform is installed before the view is built and removed only after the
        // view is destroyed in TearDown, so the view never runs against a null or earlier platform
        // instance.
        TPlatform::SetInstance(&platform);
        view = std::make_unique<TWebBrowser>();
        view->resize(500, 400);
        // Showing matters: DeferredView shows that a view which is not shown holds back its loads,
        // so a hidden fixture view would never complete a write.
        view->show();
    }
    void TearDown() override {
        // The teardown order is the reverse of SetUp: the view goes first, while the platform it
        // may call is still installed.
        view.reset();
        TPlatform::SetInstance(nullptr);
    }
    // Gives the view its document and writes a page into it.
    void Write(const std::string& html) {
        // A write into a view with no document is dropped without progress (see
        // NoDocumentBeforeTheFirstNavigation), so only the first Write navigates to about:blank;
        // later ones reuse the document the view holds.
        if (!view->HasDocument()) view->Navigate(QStringLiteral("about:blank"));
        // The spy is created before WriteHtml so a completion that arrives quickly is still
        // counted.
        QSignalSpy done(view.get(), &TWebBrowser::DocumentComplete);
        WriteHtml(view.get(), html);
        ASSERT_TRUE(WaitUntil([&] { return done.count() > 0; }));
        // Every page passed to Write must contain an element with id marker; this proves the
        // written markup, and not some earlier document, is the one now shown.
        ASSERT_TRUE(RunJs(view.get(), "document.getElementById('marker') !== null").toBool());
    }
    // A real left click in the middle of the element with this id.
    void Click(const QString& id) {
        // The page returns the centre of the element's bounding box in viewport coordinates as a
        // two-element array; a box at left 8, top 10, 100 wide and 20 high gives [58, 20].
        const QVariantList r =
            RunJs(view.get(), QStringLiteral("(function(){var b=document.getElementById('%1')"
                                             ".getBoundingClientRect();return [b.left+b.width/2,"
                                             "b.top+b.height/2];})()")
                                  .arg(id))
                .toList();
        ASSERT_EQ(r.size(), 2);
        // The click goes to the view's focus proxy, and the viewport coordinates are used directly
        // as that widget's local point.
        QWidget* target = view->View()->focusProxy();
        ASSERT_NE(target, nullptr);
        // toInt on the centre drops any fraction, so 58.5 becomes 58, which is still inside any
        // element at least a pixel wide.
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(r[0].toInt(), r[1].toInt()));
    }

    RecordingPlatform platform;
    std::unique_ptr<TWebBrowser> view;
};

} // namespace

// Each line-break form (LF, CR LF, a lone CR) comes out as CR LF, blank lines survive, and
// non-empty text always ends in CR LF while empty text stays empty. The last three cases pin the
// exact bytes produced for non-ASCII and for invalid input.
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
    // The case name is streamed into each failure so a broken row can be identified.
    for (const auto& c : cases)
        EXPECT_EQ(EncodeDocument(c.html), c.bytes) << c.name;
}

// Before any Navigate the view has no document and an empty location. A write is dropped, with no
// progress signal within 500 ms, and BodyScrollHeight calls back at once with no value: called is
// checked right after, without waiting.
TEST_F(BrowserFixture, NoDocumentBeforeTheFirstNavigation) {
    EXPECT_FALSE(view->HasDocument());
    EXPECT_EQ(view->LocationURL(), QString());
    QSignalSpy progress(view.get(), &TWebBrowser::ProgressChange);
    WriteHtml(view.get(), kHead + "<body id=marker>x</body></html>");
    EXPECT_FALSE(progress.wait(500));
    bool called = false;
    view->BodyScrollHeight([&](std::optional<int> h) {
        called = true;
        EXPECT_FALSE(h.has_value());
    });
    EXPECT_TRUE(called);
}

TEST_F(BrowserFixture, WrittenChineseTextArrivesIntact) {
    // The text mixes Chinese characters, a euro sign and an emoji; after going through a page
    // declared as gb2312, its textContent must equal the original UTF-8 exactly. The character set
    // is uppercased so that only the name, not its case, is compared.
    const std::string text = "淘宝卖家 所有类目 €😀";
    Write(kHead + "<body><p id=marker>" + text + "</p></body></html>");
    EXPECT_EQ(RunJs(view.get(), "document.getElementById('marker').textContent").toString(),
              QString::fromStdString(text));
    EXPECT_EQ(RunJs(view.get(), "document.characterSet").toString().toUpper(), QStringLiteral("GB18030"));
}

TEST_F(BrowserFixture, ProgressAndCompletionOfAWrittenPage) {
    // The spies are made after Navigate, so they record what the write emits rather than the
    // navigation.
    view->Navigate(QStringLiteral("about:blank"));
    QSignalSpy progress(view.get(), &TWebBrowser::ProgressChange);
    QSignalSpy complete(view.get(), &TWebBrowser::DocumentComplete);
    WriteHtml(view.get(), kHead + "<body id=marker>x</body></html>");
    ASSERT_TRUE(WaitUntil([&] { return complete.count() > 0; }));
    EXPECT_GE(progress.count(), 1);
    // A written page completes under TWebBrowser::DocumentBase(), the same base its relative links
    // resolve under, not under about:blank.
    EXPECT_EQ(complete.last().at(0).toString(), TWebBrowser::DocumentBase().toString());
}

// tail holds the last two characters of the URL the hook receives: "05" resolves to a URL ending
// in 05, "#05" keeps 05 after the hash, and about:blank ends in nk. Only the allowed about:blank
// case replaces the document.
TEST_F(BrowserFixture, LinkClicksReachTheHookWithTheirLastTwoCharacters) {
    const struct {
        const char* id;
        bool cancel;
        const char* tail;
        bool navigates; // the document is replaced
    } cases[] = {
        {"rel", true, "05", false},   {"frag", true, "05", false},
        {"frag", false, "05", false}, // a fragment only scrolls, also when allowed
        {"blank", true, "nk", false}, {"blank", false, "nk", true},
    };
    // Each case writes the page anew, so a navigation or scroll from the previous case does not
    // carry into this one.
    for (const auto& c : cases) {
        Write(kHead +
              "<body><a id=rel href=\"05\">relative</a><br><a id=frag href=\"#05\">fragment</a><br>"
              "<a id=blank href=\"about:blank\">blank</a><div id=marker style=\"height:2000px\"></div>"
              "<a name=05>target</a></body></html>");
        QStringList seen;
        // The lambda captures this iteration's seen and c by reference, so it is disconnected
        // after the click; otherwise a later call would write into locals that no longer exist.
        // Setting *cancel is how a listener vetoes the navigation.
        auto hook = QObject::connect(view.get(), &TWebBrowser::BeforeNavigate2,
                                     [&](const QString& url, bool* cancel) {
                                         seen << url;
                                         *cancel = c.cancel;
                                     });
        Click(QString::fromLatin1(c.id));
        // The wait is longer than the default.
        EXPECT_TRUE(WaitUntil([&] { return !seen.isEmpty(); }, 15000)) << c.id;
        QObject::disconnect(hook);
        // One click must reach the hook exactly once.
        ASSERT_EQ(seen.size(), 1) << c.id;
        EXPECT_EQ(seen[0].right(2), QString::fromLatin1(c.tail)) << c.id << " " << seen[0].toStdString();
        if (c.navigates) {
            EXPECT_TRUE(
                WaitUntil([&] { return RunJs(view.get(), "location.href").toString() == "about:blank"; }));
        } else {
            // Give a navigation the time to happen, then check the page stayed.
            QSignalSpy complete(view.get(), &TWebBrowser::DocumentComplete);
            // The wait ends early if a completion arrives, otherwise after 300 ms; either way the
            // marker must still be present for every non-navigating case.
            complete.wait(300);
            EXPECT_TRUE(RunJs(view.get(), "document.getElementById('marker') !== null").toBool()) << c.id;
        }
        // The 2000 px marker div pushes the anchor named 05 below the 400 px view, so only a
        // followed fragment leaves scrollY above 0.
        if (QString::fromLatin1(c.id) == "frag" && !c.cancel) {
            EXPECT_TRUE(WaitUntil([&] { return RunJs(view.get(), "window.scrollY").toInt() > 0; }));
        }
    }
    // No link click in any case may go to the external browser.
    EXPECT_TRUE(platform.opened.isEmpty());
}

// A target=_blank link must reach the platform rather than the navigation hook; hooks stays 0
// through the whole test.
TEST_F(BrowserFixture, NewWindowsGoToTheExternalBrowser) {
    Write(kHead + "<body><a id=pop href=\"http://shop.example/item?id=7\" target=\"_blank\">item</a>"
                  "<p id=marker></p></body></html>");
    int hooks = 0;
    QObject::connect(view.get(), &TWebBrowser::BeforeNavigate2, [&](const QString&, bool*) { ++hooks; });
    Click(QStringLiteral("pop"));
    ASSERT_TRUE(WaitUntil([&] { return platform.opened.size() == 1; }));
    EXPECT_EQ(platform.opened[0], QStringLiteral("http://shop.example/item?id=7"));

    // A link of the written page itself (resolved under its base) stays inside.
    RunJs(view.get(), "window.open('05'); window.open('http://shop.example/w'); 1");
    // Two window.open calls add only one entry: one from the click, plus the absolute URL, makes
    // two.
    ASSERT_TRUE(WaitUntil([&] { return platform.opened.size() == 2; }));
    EXPECT_EQ(platform.opened[1], QStringLiteral("http://shop.example/w"));

    // Open hands the URL over synchronously, so it is checked without waiting; value(2) yields an
    // empty string instead of failing an index check if nothing arrived.
    view->Open(QStringLiteral("http://shop.example/o"));
    EXPECT_EQ(platform.opened.value(2), QStringLiteral("http://shop.example/o"));
    EXPECT_EQ(hooks, 0);
    // None of the new windows replaced the written page.
    EXPECT_TRUE(RunJs(view.get(), "document.getElementById('marker') !== null").toBool());
}

// The scrollbar width is measured as innerWidth minus the root clientWidth, which is 0 when
// scroll="no" hides the bar. ScrollBy must still move the page by 120 in both cases.
TEST_F(BrowserFixture, ScrollNoHidesThePageScrollbarButScrollByWorks) {
    const struct {
        const char* body;
        bool scrollbar;
    } cases[] = {{"<body scroll=\"no\">", false}, {"<body>", true}};
    for (const auto& c : cases) {
        Write(kHead + c.body + "<div id=marker style=\"height:3000px\"></div></body></html>");
        // Waiting for readyState complete lets layout settle before the scrollbar is measured.
        ASSERT_TRUE(
            WaitUntil([&] { return RunJs(view.get(), "document.readyState").toString() == "complete"; }));
        const int bar = RunJs(view.get(), "window.innerWidth - document.documentElement.clientWidth").toInt();
        EXPECT_EQ(bar > 0, c.scrollbar) << c.body << " bar " << bar;
        view->ScrollBy(0, 120);
        EXPECT_TRUE(WaitUntil([&] { return RunJs(view.get(), "window.scrollY").toInt() == 120; })) << c.body;
    }
}

// What a write into the document the view holds must keep of a new load.
class InPlaceFixture : public BrowserFixture {
protected:
    // SetInPlaceWrites is a class-wide setting, so a test that switched it off would leak into
    // later tests; it is restored before the base teardown destroys the view.
    void TearDown() override {
        TWebBrowser::SetInPlaceWrites(true);
        BrowserFixture::TearDown();
    }
    // Writes a first page, so the next write goes into its document.
    void Hold() {
        // Hold leaves a 3000 px page scrolled to 200 and in in-place mode, so the next write goes
        // into this document and any leftover scroll or markup would show in State.
        Write(kHead + "<body scroll=\"no\"><p id=marker>first</p><div style=\"height:3000px\"></div>"
                      "<a name=far>far</a></body></html>");
        view->ScrollBy(0, 200);
        ASSERT_TRUE(WaitUntil([&] { return RunJs(view.get(), "window.scrollY").toInt() == 200; }));
        ASSERT_TRUE(view->WritesInPlace());
    }
    // Mode, character set, location, scroll offset and the full markup are joined with '|' so a
    // single string comparison checks all of them.
    std::string State() {
        return RunJs(view.get(), "[document.compatMode, document.characterSet, location.href, window.scrollY,"
                                 " document.documentElement.outerHTML].join('|')")
            .toString()
            .toStdString();
    }
};

TEST_F(InPlaceFixture, GivesTheDocumentANewLoadGives) {
    const std::string pages[] = {
        // Quirks mode, GB18030 text outside GBK, the scroll="no" style.
        kHead + "<body scroll=\"no\"><p id=marker>淘宝 €😀 &amp;</p><img src=\"x.png\" width=5></body></html>",
        // Standards mode from the page's own doctype, a page scrollbar.
        "<!DOCTYPE html>" + kHead + "<body><div id=marker style=\"height:900px\">标准</div></body></html>",
        // Inline scripts run: a function the page's handlers call, and a write.
        kHead + "<script>function mark(t){document.getElementById('marker').title=t;}</script>"
                "<body scroll=\"no\"><p id=marker onclick=\"mark('c')\">s</p>"
                "<script>mark('ran');document.write('<i id=w>w</i>');</script></body></html>",
        // Unclosed markup and CR LF lines.
        kHead + "<body>\n<table><tr><td id=marker>a\n<td>b\n</body>",
    };
    // For each page, the reference state comes from a write with in-place writes switched off;
    // then the same page is written over Hold's scrolled document, and the two states must match,
    // including scrollY back to 0.
    for (const std::string& page : pages) {
        TWebBrowser::SetInPlaceWrites(false);
        Write(page);
        ASSERT_FALSE(view->WritesInPlace());
        const std::string loaded = State();
        TWebBrowser::SetInPlaceWrites(true);
        Hold();
        Write(page);
        EXPECT_EQ(State(), loaded) << page;
    }
    // Writing the script page again checks that its inline script ran and that an onclick handler
    // can still call a function the page defined.
    Write(pages[2]);
    EXPECT_EQ(RunJs(view.get(), "document.getElementById('marker').title").toString(), QStringLiteral("ran"));
    Click(QStringLiteral("marker"));
    EXPECT_TRUE(WaitUntil(
        [&] { return RunJs(view.get(), "document.getElementById('marker').title").toString() == "c"; }));
}

// With in-place writes the hook gets the full URL resolved under the document base, not just its
// tail.
TEST_F(InPlaceFixture, LinksOfAWrittenPageStillReachTheHook) {
    const struct {
        const char* id;
        bool cancel;
        const char* url;
    } cases[] = {
        {"rel", true, "http://velmora.local/05"},
        {"frag", true, "http://velmora.local/#05"},
        {"frag", false, "http://velmora.local/#05"},
    };
    for (const auto& c : cases) {
        Hold();
        Write(kHead + "<body scroll=\"no\"><a id=rel href=\"05\">relative</a><br><a id=frag href=\"#05\">"
                      "fragment</a><div id=marker style=\"height:2000px\"></div><a name=05>target</a>"
                      "</body></html>");
        // Hold left the page at 200, so 0 here shows that the write reset the scroll position.
        ASSERT_EQ(RunJs(view.get(), "window.scrollY").toInt(), 0) << "a new page starts at its top";
        QStringList seen;
        auto hook = QObject::connect(view.get(), &TWebBrowser::BeforeNavigate2,
                                     [&](const QString& url, bool* cancel) {
                                         seen << url;
                                         *cancel = c.cancel;
                                     });
        Click(QString::fromLatin1(c.id));
        EXPECT_TRUE(WaitUntil([&] { return !seen.isEmpty(); })) << c.id;
        QObject::disconnect(hook);
        ASSERT_EQ(seen.size(), 1) << c.id;
        EXPECT_EQ(seen[0], QString::fromLatin1(c.url)) << c.id;
        if (!c.cancel) {
            // Only the followed fragment scrolls: the anchor sits below a 2000 px div.
            EXPECT_TRUE(WaitUntil([&] { return RunJs(view.get(), "window.scrollY").toInt() > 0; }));
        }
        QSignalSpy complete(view.get(), &TWebBrowser::DocumentComplete);
        complete.wait(300);
        EXPECT_TRUE(RunJs(view.get(), "document.getElementById('marker') !== null").toBool()) << c.id;
    }
    // After a followed fragment the next write still goes in place and
    // starts without the fragment.
    Write(kHead + "<body><p id=marker>next</p></body></html>");
    // The last case followed #05, yet the next write starts again at the plain base with no
    // fragment.
    EXPECT_EQ(RunJs(view.get(), "location.href").toString(), QStringLiteral("http://velmora.local/"));
}

TEST_F(InPlaceFixture, OneCompletionPerWriteAndTheNewHeight) {
    Hold();
    QSignalSpy complete(view.get(), &TWebBrowser::DocumentComplete);
    QSignalSpy progress(view.get(), &TWebBrowser::ProgressChange);
    // Back to back, before any completes; each has a picture to wait for.
    const int heights[] = {1500, 700, 2345};
    // The three writes go out without waiting in between, so completions for earlier writes could
    // overlap later ones.
    for (int h : heights)
        WriteHtml(view.get(),
                  kHead + "<body scroll=\"no\" style=\"margin:0\"><div id=marker style=\"height:" +
                      std::to_string(h) + "px\"><img src=\"http://127.0.0.1:9/p.png\"></div></body>");
    ASSERT_TRUE(WaitUntil([&] { return complete.count() >= 3; }));
    // After three completions, a further 500 ms catches any extra one.
    complete.wait(500);
    EXPECT_EQ(complete.count(), 3);
    for (const QList<QVariant>& args : complete)
        EXPECT_EQ(args.at(0).toString(), TWebBrowser::DocumentBase().toString());
    EXPECT_EQ(progress.last().at(0).toInt(), -1);
    EXPECT_EQ(RunJs(view.get(), "document.readyState").toString(), QStringLiteral("complete"));
    std::optional<int> height;
    bool measured = false;
    view->BodyScrollHeight([&](std::optional<int> h) {
        measured = true;
        height = h;
    });
    ASSERT_TRUE(WaitUntil([&] { return measured; }));
    // margin:0 makes the body's scroll height equal the div's; 2345 comes from the last write, so
    // no earlier height lingers.
    EXPECT_EQ(height, std::optional<int>(2345));
}

// A document written over a loaded one is complete once its pictures are,
// not when the engine calls the written text complete.
TEST_F(InPlaceFixture, CompleteOnlyOnceThePicturesHaveArrived) {
    LocalServer pictures;
    pictures.Respond([](const httplib::Request&, httplib::Response& res) {
        res.set_header("Connection", "close"); // no idle connection holds the server's end
        res.set_content("GIF89a", "image/gif");
    });
    Hold();
    // Hold keeps the server from answering until Release, so the image request arrives but stays
    // unanswered.
    pictures.Hold();
    QSignalSpy complete(view.get(), &TWebBrowser::DocumentComplete);
    WriteHtml(view.get(),
              kHead + "<body><img id=marker src=\"" + pictures.Base() + "/p.gif\"></body></html>");
    // Waiting for the request proves the page asked for its picture before the absence of a
    // completion is checked.
    ASSERT_TRUE(WaitUntil([&] { return !pictures.Requests().empty(); }));
    complete.wait(300);
    EXPECT_EQ(complete.count(), 0) << "complete while its picture was held back";
    pictures.Release();
    ASSERT_TRUE(WaitUntil([&] { return complete.count() > 0; }));
    EXPECT_TRUE(RunJs(view.get(), "document.getElementById('marker').complete").toBool());
    // Releasing the picture gives exactly one completion, not one for the text and another for the
    // image.
    EXPECT_EQ(complete.count(), 1);
}

// Navigate switches in-place mode off; the next write switches it back on, and the location
// returns to the document base.
TEST_F(InPlaceFixture, ANavigationEndsWritingInPlace) {
    Hold();
    view->Navigate(QStringLiteral("about:blank"));
    EXPECT_FALSE(view->WritesInPlace());
    Write(kHead + "<body><p id=marker>after</p></body></html>");
    EXPECT_TRUE(view->WritesInPlace());
    EXPECT_EQ(RunJs(view.get(), "location.href").toString(), TWebBrowser::DocumentBase().toString());
}

// A view that starts hidden, or is held, loads nothing until it is shown and
// no longer held, then the last document it was given; one that is never
// let go never starts a load.
TEST(DeferredView, LoadsItsLastDocumentOnceNothingHoldsItBack) {
    // Before each step the view must have a waiting load, report no height and have started no
    // engine load; only after the last step does it load.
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
        // The panel owns the view, so both are destroyed at the end of each iteration; a hidden
        // case defers until shown instead of showing the panel.
        QWidget panel;
        panel.resize(500, 400);
        auto* view = new TWebBrowser(&panel);
        view->resize(500, 400);
        if (c.hidden)
            view->DeferUntilShown();
        else
            panel.show();
        if (c.held) view->HoldLoads();
        // loadStarted on the underlying engine page counts real loads, not the view's own signals.
        QSignalSpy started(view->View()->page(), &QWebEnginePage::loadStarted);
        QSignalSpy done(view, &TWebBrowser::DocumentComplete);
        view->Navigate(QStringLiteral("about:blank"));
        WriteHtml(view, kHead + "<body><p id=marker>first</p></body></html>");
        // Two writes are made while the view is held back, and only the second may be loaded.
        WriteHtml(view, kHead + "<body><p id=marker>second</p></body></html>");
        EXPECT_TRUE(view->HasDocument());
        for (const Step step : c.steps) {
            EXPECT_TRUE(view->HasWaitingLoad());
            // height starts at 1, so a callback that never runs leaves 1 and fails; it must run at
            // once and pass no value.
            std::optional<int> height = 1;
            view->BodyScrollHeight([&](std::optional<int> h) { height = h; });
            EXPECT_EQ(height, std::nullopt) << "nothing to measure before it loads";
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
        // One engine load in all, for the second document only.
        EXPECT_EQ(started.count(), 1) << "one load for the last document only";
    }
}

// A view nothing shows lets its page go once the load finished: no renderer
// is left for it, its location stays, and it can still be given a document
// later.
TEST_F(BrowserFixture, ReleasedAfterItsLoadKeepsItsLocation) {
    // The page pointer is saved so the test can tell when the view has swapped it for a new page
    // after the load.
    const QWebEnginePage* loaded = view->View()->page();
    QSignalSpy done(view.get(), &TWebBrowser::DocumentComplete);
    view->ReleaseWhenLoaded();
    view->Navigate(QStringLiteral("about:blank"));
    ASSERT_TRUE(WaitUntil([&] { return done.count() > 0 && view->View()->page() != loaded; }));
    EXPECT_TRUE(view->View()->page()->url().isEmpty()) << "the new page has loaded nothing";
    // The new page must not emit renderProcessPidChanged within 1500 ms, and its pid stays 0.
    QSignalSpy started(view->View()->page(), &QWebEnginePage::renderProcessPidChanged);
    EXPECT_FALSE(started.wait(1500)) << "the page let go started a renderer of its own";
    EXPECT_EQ(view->View()->page()->renderProcessPid(), 0);
    EXPECT_EQ(view->LocationURL(), QStringLiteral("about:blank"));
    // HasDocument stays true, so the Write below does not navigate again and must still succeed.
    EXPECT_TRUE(view->HasDocument());
    Write(kHead + "<body><p id=marker>again</p></body></html>");
}

// Writes go into the document shown, but only so many: then a fresh document
// is loaded, which gives back what the engine keeps per write.
TEST_F(InPlaceFixture, AFreshDocumentAfterTwentyFiveWrites) {
    Hold();
    QSignalSpy started(view->View()->page(), &QWebEnginePage::loadStarted);
    int writes = 0;
    // The loop writes until the engine page starts a load, capped at 60, and every write before
    // that must go in place.
    while (started.count() == 0 && writes < 60) {
        Write(kHead + "<body scroll=\"no\"><p id=marker>" + std::to_string(++writes) + "</p></body></html>");
        ASSERT_TRUE(view->WritesInPlace() || started.count() > 0) << writes;
    }
    // The load first starts during the 26th write of the loop; afterwards the fresh document is
    // back in place mode and shows that 26th page.
    EXPECT_EQ(writes, 26);
    ASSERT_TRUE(WaitUntil([&] { return view->WritesInPlace(); }));
    EXPECT_EQ(RunJs(view.get(), "document.getElementById('marker').textContent").toString(),
              QStringLiteral("26"));
}

// A view that keeps documents shows a kept one again as it was left (its
// page script state included) but from its top, writes new ones into a spare
// page, and keeps no more than it was told.
class KeptFixture : public BrowserFixture {
protected:
    void SetUp() override {
        BrowserFixture::SetUp();
        // KeepDocuments needs the view that the base SetUp creates.
        view->KeepDocuments(2);
    }
    // The same name always yields the same bytes, which is what lets a later write match a kept
    // document.
    static std::string Page(const std::string& name) {
        return kHead + "<body scroll=\"no\"><p id=marker>" + name +
               "</p><a id=rel href=\"05\">link</a><div style=\"height:3000px\"></div></body></html>";
    }
    // Writes a page and marks its document, so a later showing can tell
    // whether it is the same document or a new one.
    void WriteAndMark(const std::string& name) {
        Write(Page(name));
        // probe is a script property set on the marker element; it survives only if the same
        // document object is shown again, while a newly parsed one reads "undefined" through
        // String().
        RunJs(view.get(), QStringLiteral("document.getElementById('marker').probe = '%1'")
                              .arg(QString::fromStdString(name)));
    }
    QString Probe() {
        return RunJs(view.get(), "String(document.getElementById('marker').probe)").toString();
    }
    QString Marker() { return RunJs(view.get(), "document.getElementById('marker').textContent").toString(); }
};

TEST_F(KeptFixture, ShowsAKeptDocumentAgainFromItsTop) {
    WriteAndMark("a");
    const QWebEnginePage* pageA = view->View()->page();
    view->ScrollBy(0, 300);
    ASSERT_TRUE(WaitUntil([&] { return RunJs(view.get(), "window.scrollY").toInt() == 300; }));
    WriteAndMark("b");
    // A new document is written into a spare page, so the page pointer changes.
    EXPECT_NE(view->View()->page(), pageA) << "the new document went into a spare page";

    QSignalSpy complete(view.get(), &TWebBrowser::DocumentComplete);
    // Writing bytes identical to Page("a") brings pageA back: the probe survives, the scroll is
    // reset from 300 to 0, there is exactly one completion, and the location is the document base.
    WriteHtml(view.get(), Page("a"));
    ASSERT_TRUE(WaitUntil([&] { return complete.count() > 0; }));
    EXPECT_EQ(view->View()->page(), pageA);
    EXPECT_EQ(Marker(), QStringLiteral("a"));
    EXPECT_EQ(Probe(), QStringLiteral("a")) << "the kept document, not a new one";
    EXPECT_EQ(RunJs(view.get(), "window.scrollY").toInt(), 0);
    complete.wait(300);
    EXPECT_EQ(complete.count(), 1);
    EXPECT_EQ(view->LocationURL(), TWebBrowser::DocumentBase().toString());

    // Different bytes are a different document, however alike.
    Write(Page("a") + " ");
    // One extra space makes the bytes differ, so a new document is parsed and the probe is gone.
    EXPECT_EQ(Probe(), QStringLiteral("undefined"));
}

TEST_F(KeptFixture, KeepsNoMoreThanItWasTold) {
    std::set<const QWebEnginePage*> pages;
    for (const char* name : {"a", "b", "c", "d"}) {
        WriteAndMark(name);
        pages.insert(view->View()->page());
    }
    // Four documents use three pages when two are kept: the pages are reused.
    EXPECT_EQ(pages.size(), 3u) << "two kept and the one shown";
    // "a" was shown longest ago and made room; "c" is still kept.
    Write(Page("a"));
    // "a" was evicted, so writing it again builds a new document; "c" is still kept, and after it
    // is shown again the view writes in place.
    EXPECT_EQ(Probe(), QStringLiteral("undefined"));
    Write(Page("c"));
    EXPECT_EQ(Probe(), QStringLiteral("c"));
    EXPECT_TRUE(view->WritesInPlace());
}

TEST_F(KeptFixture, LinksOfAKeptDocumentReachTheHook) {
    WriteAndMark("a");
    WriteAndMark("b");
    Write(Page("a"));
    ASSERT_EQ(Probe(), QStringLiteral("a"));
    QStringList seen;
    QObject::connect(view.get(), &TWebBrowser::BeforeNavigate2, [&](const QString& url, bool* cancel) {
        seen << url;
        *cancel = true;
    });
    // A restored kept document still routes its link clicks through the hook, and cancelling keeps
    // it shown.
    Click(QStringLiteral("rel"));
    ASSERT_TRUE(WaitUntil([&] { return !seen.isEmpty(); }));
    EXPECT_EQ(seen, QStringList{QStringLiteral("http://velmora.local/05")});
    EXPECT_EQ(Marker(), QStringLiteral("a")) << "cancelled: the page stays";
}
