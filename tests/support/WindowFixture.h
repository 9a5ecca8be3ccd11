// The one fixture of every test that drives the main window: the servers it
// talks to (the reference proxy with its request log, or a local server of
// the test's own), a platform that records what would leave the program, a
// recorder that answers every message box, the one wait for an idle search,
// and the window's controls found by their object names, the way a user
// finds them on screen.
#pragma once

#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/Unit1.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/ProxyProcess.h"
#include "tests/support/QtTestUtil.h"
#include "tests/support/WindowDriver.h"

class QTabBar;
class TCategoryTree;
class TSearchWorkspace;
class TSellerPanel;
class TWebBrowser;

class WindowFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // ---- servers ----
    // The reference proxy of this test process, started with its request log
    // at the first call and kept for the tests after.
    static ProxyProcess& Proxy();
    // The request lines ("GET /path?query") the proxy logged since this test
    // began, in order; with a path, only those on it.
    std::vector<std::string> ProxyRequests(const std::string& path = {}) const;
    // Index of the first line starting with prefix, -1 when there is none.
    static long FindLine(const std::vector<std::string>& lines, const std::string& prefix);

    // ---- the window ----
    // A new window whose first answers come from server (and fallback, the
    // server itself when empty); not shown yet. The proxy when no server is given.
    void OpenWindow(const std::string& server = {}, const std::string& fallback = {});
    // The window's control of that object name, of that type; the test fails
    // when there is none.
    template <class W = QWidget> W* Find(const char* name) const {
        W* w = form ? FindIn<W>(*form, name) : nullptr;
        if (!w) ADD_FAILURE() << "no " << name << " of the expected type in the window";
        return w;
    }
    TWebBrowser* View(const char* name) const;
    // The features behind the controls, for what no control shows.
    TSearchWorkspace& Search() const;
    TCategoryTree& Categories() const;
    TSellerPanel& Sellers() const;

    // ---- waits ----
    // The search is idle: no worker runs, and the window has handled the end
    // of the last request (the filter bar is back). Message boxes on the way
    // are answered by the recorder.
    bool SearchIdle() const;
    bool WaitIdle(int timeoutMs = 15000);
    // Idle with this many result tabs.
    bool WaitForTabs(int count, int timeoutMs = 15000);
    // The category tree's top level is in.
    bool WaitForCategories(int timeoutMs = 15000);

    // ---- a user's actions ----
    // Types the keyword and clicks the search picture.
    void SearchFor(const QString& keyword);
    // A left click in the middle of the control.
    void Click(const char* name);
    // A left click on a tab of a tab bar.
    static void ClickTab(QTabBar* bar, int index);

    RecordingPlatform platform;
    std::unique_ptr<MessageBoxRecorder> boxes;
    std::unique_ptr<TForm1> form;

private:
    size_t m_logStart = 0;
};
