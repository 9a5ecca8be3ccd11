// Writes into the document the view holds: what they keep of a new load,
// their links, their completion, and the fresh document after so many.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <optional>
#include <string>

#include "tests/support/LocalServer.h"
#include "tests/support/QtTestUtil.h"
#include "tests/ui/web/BrowserFixture.h"
#include "ui/web/WebBrowser.h"

// What a write into the document the view holds must keep of a new load.
class InPlaceFixture : public BrowserFixture {
protected:
    void TearDown() override {
        TWebBrowser::SetInPlaceWrites(true);
        BrowserFixture::TearDown();
    }
    // Writes a first page, so the next write goes into its document.
    void WriteFirstPage() {
        Write(TestPageHead + "<body scroll=\"no\"><p id=marker>first</p><div style=\"height:3000px\"></div>"
                             "<a name=far>far</a></body></html>");
        view->ScrollBy(0, 200);
        ASSERT_TRUE(WaitUntil([&] { return RunJs(view.get(), "window.scrollY").toInt() == 200; }));
        ASSERT_TRUE(view->WritesInPlace());
    }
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
        TestPageHead +
            "<body scroll=\"no\"><p id=marker>淘宝 €😀 &amp;</p><img src=\"x.png\" width=5></body></html>",
        // Standards mode from the page's own doctype, a page scrollbar.
        "<!DOCTYPE html>" + TestPageHead +
            "<body><div id=marker style=\"height:900px\">标准</div></body></html>",
        // Inline scripts run: a function the page's handlers call, and a write.
        TestPageHead + "<script>function mark(t){document.getElementById('marker').title=t;}</script>"
                       "<body scroll=\"no\"><p id=marker onclick=\"mark('c')\">s</p>"
                       "<script>mark('ran');document.write('<i id=w>w</i>');</script></body></html>",
        // Unclosed markup and CR LF lines.
        TestPageHead + "<body>\n<table><tr><td id=marker>a\n<td>b\n</body>",
    };
    for (const std::string& page : pages) {
        TWebBrowser::SetInPlaceWrites(false);
        Write(page);
        ASSERT_FALSE(view->WritesInPlace());
        const std::string loaded = State();
        TWebBrowser::SetInPlaceWrites(true);
        WriteFirstPage();
        Write(page);
        EXPECT_EQ(State(), loaded) << page;
    }
    Write(pages[2]);
    EXPECT_EQ(RunJs(view.get(), "document.getElementById('marker').title").toString(), QStringLiteral("ran"));
    Click(QStringLiteral("marker"));
    EXPECT_TRUE(WaitUntil(
        [&] { return RunJs(view.get(), "document.getElementById('marker').title").toString() == "c"; }));
}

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
        WriteFirstPage();
        Write(TestPageHead +
              "<body scroll=\"no\"><a id=rel href=\"05\">relative</a><br><a id=frag href=\"#05\">"
              "fragment</a><div id=marker style=\"height:2000px\"></div><a name=05>target</a>"
              "</body></html>");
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
            EXPECT_TRUE(WaitUntil([&] { return RunJs(view.get(), "window.scrollY").toInt() > 0; }));
        }
        QSignalSpy complete(view.get(), &TWebBrowser::DocumentComplete);
        complete.wait(300);
        EXPECT_TRUE(RunJs(view.get(), "document.getElementById('marker') !== null").toBool()) << c.id;
    }
    // After a followed fragment the next write still goes in place and
    // starts without the fragment.
    Write(TestPageHead + "<body><p id=marker>next</p></body></html>");
    EXPECT_EQ(RunJs(view.get(), "location.href").toString(), QStringLiteral("http://velmora.local/"));
}

TEST_F(InPlaceFixture, OneCompletionPerWriteAndTheNewHeight) {
    WriteFirstPage();
    QSignalSpy complete(view.get(), &TWebBrowser::DocumentComplete);
    QSignalSpy progress(view.get(), &TWebBrowser::ProgressChange);
    // Back to back, before any completes; each has a picture to wait for.
    const int heights[] = {1500, 700, 2345};
    for (int h : heights)
        WriteHtml(view.get(),
                  TestPageHead + "<body scroll=\"no\" style=\"margin:0\"><div id=marker style=\"height:" +
                      std::to_string(h) + "px\"><img src=\"http://127.0.0.1:9/p.png\"></div></body>");
    ASSERT_TRUE(WaitUntil([&] { return complete.count() >= 3; }));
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
    WriteFirstPage();
    pictures.Hold();
    QSignalSpy complete(view.get(), &TWebBrowser::DocumentComplete);
    WriteHtml(view.get(),
              TestPageHead + "<body><img id=marker src=\"" + pictures.Base() + "/p.gif\"></body></html>");
    ASSERT_TRUE(WaitUntil([&] { return !pictures.Requests().empty(); }));
    complete.wait(300);
    EXPECT_EQ(complete.count(), 0) << "complete while its picture was held back";
    pictures.Release();
    ASSERT_TRUE(WaitUntil([&] { return complete.count() > 0; }));
    EXPECT_TRUE(RunJs(view.get(), "document.getElementById('marker').complete").toBool());
    EXPECT_EQ(complete.count(), 1);
}

TEST_F(InPlaceFixture, ANavigationEndsWritingInPlace) {
    WriteFirstPage();
    view->Navigate(QStringLiteral("about:blank"));
    EXPECT_FALSE(view->WritesInPlace());
    Write(TestPageHead + "<body><p id=marker>after</p></body></html>");
    EXPECT_TRUE(view->WritesInPlace());
    EXPECT_EQ(RunJs(view.get(), "location.href").toString(), TWebBrowser::DocumentBase().toString());
}

// Writes go into the document shown, but only so many: then a fresh document
// is loaded, which gives back what the engine keeps per write.
TEST_F(InPlaceFixture, AFreshDocumentAfterTwentyFiveWrites) {
    WriteFirstPage();
    QSignalSpy started(view->View()->page(), &QWebEnginePage::loadStarted);
    int writes = 0;
    while (started.count() == 0 && writes < 60) {
        Write(TestPageHead + "<body scroll=\"no\"><p id=marker>" + std::to_string(++writes) +
              "</p></body></html>");
        ASSERT_TRUE(view->WritesInPlace() || started.count() > 0) << writes;
    }
    EXPECT_EQ(writes, 26);
    ASSERT_TRUE(WaitUntil([&] { return view->WritesInPlace(); }));
    EXPECT_EQ(RunJs(view.get(), "document.getElementById('marker').textContent").toString(),
              QStringLiteral("26"));
}
