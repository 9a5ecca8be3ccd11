// The pages a view keeps out of sight with their documents.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <algorithm>
#include <atomic>
#include <set>
#include <string>
#include <vector>

#include "tests/support/LocalServer.h"
#include "tests/support/QtTestUtil.h"
#include "tests/ui/web/BrowserFixture.h"
#include "ui/web/WebBrowser.h"

// A view that keeps documents shows a kept one again as it was left (its
// page script state included) but from its top, writes new ones into a spare
// page, and keeps no more than it was told.
class KeptFixture : public BrowserFixture {
protected:
    void SetUp() override {
        BrowserFixture::SetUp();
        view->KeepDocuments(2);
    }
    static std::string Page(const std::string& name) {
        return TestPageHead + "<body scroll=\"no\"><p id=marker>" + name +
               "</p><a id=rel href=\"05\">link</a><div style=\"height:3000px\"></div></body></html>";
    }
    // Writes a page and marks its document, so a later showing can tell
    // whether it is the same document or a new one.
    void WriteAndMark(const std::string& name) {
        Write(Page(name));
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
    EXPECT_NE(view->View()->page(), pageA) << "the new document went into a spare page";

    QSignalSpy complete(view.get(), &TWebBrowser::DocumentComplete);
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
    EXPECT_EQ(Probe(), QStringLiteral("undefined"));
}

TEST_F(KeptFixture, KeepsNoMoreThanItWasTold) {
    std::set<const QWebEnginePage*> pages;
    for (const char* name : {"a", "b", "c", "d"}) {
        WriteAndMark(name);
        pages.insert(view->View()->page());
    }
    EXPECT_EQ(pages.size(), 3u) << "two kept and the one shown";
    // "a" was shown longest ago and made room; "c" is still kept.
    Write(Page("a"));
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
    Click(QStringLiteral("rel"));
    ASSERT_TRUE(WaitUntil([&] { return !seen.isEmpty(); }));
    EXPECT_EQ(seen, QStringList{QStringLiteral("http://velmora.local/05")});
    EXPECT_EQ(Marker(), QStringLiteral("a")) << "cancelled: the page stays";
}

// A picture that failed is asked for again when its kept document is shown
// again, as a fresh document would ask for it; one that arrived is not.
TEST_F(KeptFixture, AKeptDocumentAsksAgainForPicturesThatFailed) {
    std::atomic<int> asked{0};
    LocalServer server([&](const httplib::Request& req, httplib::Response& res) {
        static const QByteArray png = QByteArray::fromBase64(
            "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYAAAAAYAAjCB0C8AAAAASUVORK5CYII=");
        if (req.path == "/good.png") {
            res.set_content(png.toStdString(), "image/png");
            return;
        }
        // The first ask of the flaky picture fails, as a distant host's may.
        if (asked++ == 0) {
            res.status = 503;
            return;
        }
        res.set_content(png.toStdString(), "image/png");
    });
    const std::string page = TestPageHead + "<body><p id=marker>a</p><img id=flaky src=\"" + server.Base() +
                             "/flaky.png\"><img id=good src=\"" + server.Base() +
                             "/good.png\"></body></html>";
    const auto arrived = [&](const char* id) {
        return RunJs(view.get(), QStringLiteral("(function(){var i=document.getElementById('%1');"
                                                "return i.complete ? i.naturalWidth : -1;})()")
                                     .arg(QLatin1String(id)))
            .toInt();
    };
    Write(page);
    ASSERT_TRUE(WaitUntil([&] { return arrived("flaky") == 0 && arrived("good") == 1; }))
        << "the first ask failed, the other picture arrived";
    WriteAndMark("b");

    Write(page);
    ASSERT_TRUE(WaitUntil([&] { return arrived("flaky") == 1; })) << "the failed picture was not asked again";
    EXPECT_EQ(asked.load(), 2);
    EXPECT_EQ(arrived("good"), 1);
    const std::vector<LocalServer::Request> requests = server.Requests();
    const auto goodAsks = std::count_if(requests.begin(), requests.end(),
                                        [](const LocalServer::Request& r) { return r.path == "/good.png"; });
    EXPECT_EQ(goodAsks, 1) << "a picture that arrived is not asked again";
}
