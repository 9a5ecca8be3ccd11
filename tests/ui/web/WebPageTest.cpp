// The pages of the browser view: link clicks reach the hook, new windows
// leave the program, and scroll="no" pages hide their scroll bar.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "tests/support/QtTestUtil.h"
#include "tests/ui/web/BrowserFixture.h"
#include "ui/web/WebBrowser.h"

// Each case clicks one link and answers the hook. The relative "05" reaches the hook resolved to a
// full address, so only its last two characters are compared.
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
    // Each pass rewrites the page, so a navigation or scroll from the previous case does not carry
    // over.
    for (const auto& c : cases) {
        Write(TestPageHead +
              "<body><a id=rel href=\"05\">relative</a><br><a id=frag href=\"#05\">fragment</a><br>"
              "<a id=blank href=\"about:blank\">blank</a><div id=marker style=\"height:2000px\"></div>"
              "<a name=05>target</a></body></html>");
        QStringList seen;
        // The lambda captures this pass's `seen` and `c` by reference, so it is disconnected
        // before they go out of scope.
        auto hook = QObject::connect(view.get(), &TWebBrowser::BeforeNavigate2,
                                     [&](const QString& url, bool* cancel) {
                                         seen << url;
                                         *cancel = c.cancel;
                                     });
        Click(QString::fromLatin1(c.id));
        // The longer timeout covers the first click on a freshly written page.
        EXPECT_TRUE(WaitUntil([&] { return !seen.isEmpty(); }, 15000)) << c.id;
        QObject::disconnect(hook);
        // A click must reach the hook exactly once.
        ASSERT_EQ(seen.size(), 1) << c.id;
        EXPECT_EQ(seen[0].right(2), QString::fromLatin1(c.tail)) << c.id << " " << seen[0].toStdString();
        if (c.navigates) {
            EXPECT_TRUE(
                WaitUntil([&] { return RunJs(view.get(), "location.href").toString() == "about:blank"; }));
        } else {
            // Give a navigation the time to happen, then check the page stayed.
            QSignalSpy complete(view.get(), &TWebBrowser::DocumentComplete);
            complete.wait(300);
            EXPECT_TRUE(RunJs(view.get(), "document.getElementById('marker') !== null").toBool()) << c.id;
        }
        // An allowed fragment click scrolls to the anchor that sits below the 2000 px marker
        // block.
        if (QString::fromLatin1(c.id) == "frag" && !c.cancel) {
            EXPECT_TRUE(WaitUntil([&] { return RunJs(view.get(), "window.scrollY").toInt() > 0; }));
        }
    }
    // None of these plain link clicks reach the user's browser.
    EXPECT_TRUE(platform.opened.isEmpty());
}

TEST_F(BrowserFixture, NewWindowsGoToTheExternalBrowserOnlyOnAClick) {
    Write(TestPageHead +
          "<body><a id=pop href=\"http://shop.example/item?id=7\" target=\"_blank\">item</a><br>"
          "<a id=own href=\"#\" onclick=\"window.open('05');return false\">own</a><br>"
          "<a id=web href=\"#\" onclick=\"window.open('http://shop.example/w');return false\">"
          "web</a><p id=marker></p></body></html>");
    int hooks = 0;
    // The counter shows that new windows and Open never go through BeforeNavigate2.
    QObject::connect(view.get(), &TWebBrowser::BeforeNavigate2, [&](const QString&, bool*) { ++hooks; });
    Click(QStringLiteral("pop"));
    ASSERT_TRUE(WaitUntil([&] { return platform.opened.size() == 1; }));
    EXPECT_EQ(platform.opened[0], QStringLiteral("http://shop.example/item?id=7"));

    // A script opens nothing by itself; on a click, a link of the written page
    // itself (resolved under its base) stays inside, a web address leaves.
    RunJs(view.get(), "window.open('http://shop.example/unasked'); 1");
    Click(QStringLiteral("own"));
    Click(QStringLiteral("web"));
    ASSERT_TRUE(WaitUntil([&] { return platform.opened.size() == 2; }));
    EXPECT_EQ(platform.opened[1], QStringLiteral("http://shop.example/w"));

    // Open is checked without waiting, so it hands the address to the platform before returning.
    view->Open(QStringLiteral("http://shop.example/o"));
    EXPECT_EQ(platform.opened.value(2), QStringLiteral("http://shop.example/o"));
    EXPECT_EQ(platform.opened.size(), 3);
    EXPECT_EQ(hooks, 0);
    // The marker is still present, so no new window replaced the written document.
    EXPECT_TRUE(RunJs(view.get(), "document.getElementById('marker') !== null").toBool());
}

TEST_F(BrowserFixture, ScrollNoHidesThePageScrollbarButScrollByWorks) {
    const struct {
        const char* body;
        bool scrollbar;
    } cases[] = {{"<body scroll=\"no\">", false}, {"<body>", true}};
    for (const auto& c : cases) {
        Write(TestPageHead + c.body + "<div id=marker style=\"height:3000px\"></div></body></html>");
        // Waiting for readyState "complete" lets the layout settle before the scroll bar width is
        // measured.
        ASSERT_TRUE(
            WaitUntil([&] { return RunJs(view.get(), "document.readyState").toString() == "complete"; }));
        // The bar width is the inner width minus the client width, which is 0 when the page shows
        // no vertical bar.
        const int bar = RunJs(view.get(), "window.innerWidth - document.documentElement.clientWidth").toInt();
        EXPECT_EQ(bar > 0, c.scrollbar) << c.body << " bar " << bar;
        // ScrollBy still scrolls a page whose scroll bar is hidden.
        view->ScrollBy(0, 120);
        EXPECT_TRUE(WaitUntil([&] { return RunJs(view.get(), "window.scrollY").toInt() == 120; })) << c.body;
    }
}
