// Renderers that end, as the out-of-memory killer ends them: the view brings
// its page back by itself, a kept page comes back written anew, and a
// renderer that ends again at once is given up on after a bound.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <csignal>
#include <string>
#include <sys/types.h>

#include "tests/support/LocalServer.h"
#include "tests/support/QtTestUtil.h"
#include "tests/support/Wait.h"
#include "tests/ui/web/BrowserFixture.h"
#include "ui/web/WebBrowser.h"

namespace {

// Each page carries its name in the marker paragraph, so after a renderer comes back a test can
// tell from Marker which document is showing.
std::string Page(const std::string& name) {
    return TestPageHead + "<body><p id=marker>" + name + "</p></body></html>";
}

// A value of 0 means the shown page has no renderer running. The tests read it both as "not
// started yet" and as "none started after giving up".
qint64 RendererOf(const TWebBrowser& view) {
    return view.View()->page()->renderProcessPid();
}

// Ends the renderer of the page shown, once it has one other than `last`;
// returns the one ended, 0 when none came.
qint64 EndRenderer(const TWebBrowser& view, qint64 last = 0) {
    // Waiting for an id other than `last` keeps a loop from ending the renderer it already ended.
    // The caller passes the previous id and gets the next fresh renderer.
    if (!WaitUntil([&] { return RendererOf(view) != 0 && RendererOf(view) != last; })) return 0;
    const qint64 pid = RendererOf(view);
    ::kill(static_cast<pid_t>(pid), SIGKILL);
    return pid;
}

// The ternary gives '' while the marker is absent, so a poll that runs while the page is still
// being rebuilt compares an empty string instead of reading a missing element.
QString Marker(TWebBrowser* view) {
    return RunJs(view,
                 "document.getElementById('marker') ? document.getElementById('marker').textContent : ''")
        .toString();
}

} // namespace

class RendererEndFixture : public BrowserFixture {};

TEST_F(RendererEndFixture, AGeneratedPageComesBackWrittenAnew) {
    Write(Page("generated"));
    // The spy is made after Write, so it counts only the completion of the page rebuilt after the
    // renderer ends.
    QSignalSpy complete(view.get(), &TWebBrowser::DocumentComplete);
    const qint64 ended = EndRenderer(*view);
    ASSERT_GT(ended, 0);
    ASSERT_TRUE(WaitUntil([&] { return complete.count() > 0 && Marker(view.get()) == "generated"; }))
        << "the page did not come back";
    // A recovered page runs in a new renderer, and a single end stays within the bound, so the
    // view has not given up.
    EXPECT_NE(RendererOf(*view), ended);
    EXPECT_FALSE(view->GaveUpRecovering());
}

TEST_F(RendererEndFixture, ARemotePageIsLoadedAgain) {
    LocalServer server;
    server.Serve("<html><body><p id=marker>remote</p></body></html>", "text/html");
    view->Navigate(QString::fromStdString(server.Base() + "/page.html"));
    ASSERT_TRUE(WaitUntil([&] { return Marker(view.get()) == "remote"; }));
    // Counting requests before the end lets the wait below prove the page was fetched from the
    // server again, not kept from before.
    const auto asked = server.Requests().size();

    ASSERT_GT(EndRenderer(*view), 0);
    ASSERT_TRUE(WaitUntil([&] { return server.Requests().size() > asked && Marker(view.get()) == "remote"; }))
        << "the page was not loaded again";
    EXPECT_EQ(view->LocationURL(), QString::fromStdString(server.Base() + "/page.html"));
}

TEST_F(RendererEndFixture, AKeptPageWhoseRendererEndedIsWrittenAnewWhenShown) {
    view->KeepDocuments(2);
    Write(Page("a"));
    // This is taken while "a" shows. The next assertion checks that "b" got a separate renderer,
    // so ending rendererA leaves the shown page alive.
    const qint64 rendererA = RendererOf(*view);
    RunJs(view.get(), "document.getElementById('marker').probe = 'kept'");
    Write(Page("b"));
    ASSERT_GT(rendererA, 0);
    ASSERT_NE(RendererOf(*view), rendererA) << "each kept page has a renderer of its own";
    ::kill(static_cast<pid_t>(rendererA), SIGKILL);
    Settle(300); // the engine reports the end

    QSignalSpy complete(view.get(), &TWebBrowser::DocumentComplete);
    WriteHtml(view.get(), Page("a"));
    ASSERT_TRUE(WaitUntil([&] { return complete.count() > 0 && Marker(view.get()) == "a"; }))
        << "the kept page came back without its document";
    // The probe was set only on the first document of "a", so "undefined" shows that the kept page
    // got a new document.
    EXPECT_EQ(RunJs(view.get(), "String(document.getElementById('marker').probe)").toString(), "undefined")
        << "a new document, not the dead one";
}

TEST_F(RendererEndFixture, ARendererThatEndsAgainAtOnceIsGivenUpOn) {
    Write(Page("crashing"));
    qint64 ended = 0;
    // Each pass ends the current renderer and waits for "crashing" to come back in a new one. With
    // a bound of 3, passes 0 to 2 all recover, and the fourth end at the assertion below is the
    // one that makes the view give up.
    for (int recovery = 0; recovery < TWebBrowser::MaxQuickRecoveries; ++recovery) {
        ended = EndRenderer(*view, ended);
        ASSERT_GT(ended, 0) << "recovery " << recovery;
        ASSERT_TRUE(WaitUntil([&] { return RendererOf(*view) != ended && Marker(view.get()) == "crashing"; }))
            << "recovery " << recovery;
    }
    EXPECT_FALSE(view->GaveUpRecovering());
    ASSERT_GT(EndRenderer(*view, ended), 0);
    ASSERT_TRUE(WaitUntil([&] { return view->GaveUpRecovering(); }));
    // The pause gives a late restart time to show up before checking that the pid is 0.
    Settle(1000);
    EXPECT_EQ(RendererOf(*view), 0) << "no renderer started after the bound";

    // Something new from the program starts afresh.
    QSignalSpy complete(view.get(), &TWebBrowser::DocumentComplete);
    // A new write from the program clears the given-up state, as GaveUpRecovering turning false
    // below shows.
    WriteHtml(view.get(), Page("new"));
    ASSERT_TRUE(WaitUntil([&] { return complete.count() > 0 && Marker(view.get()) == "new"; }));
    EXPECT_FALSE(view->GaveUpRecovering());
}
