/*
 * Gives each window test a recording platform and a message box recorder for its run, and one
 * proxy per test process, started lazily with a request log and kept across tests. SetUp notes how
 * long the log already is, so ProxyRequests returns only the lines this test caused; OpenWindow
 * sets the server globals before building a window; the waits poll the window's controls by object
 * name.
 */
#include "tests/support/WindowFixture.h"

#include <QComboBox>
#include <QTabBar>
#include <QTest>

#include <cstdio>
#include <fstream>

#include <unistd.h>

#include "browse/CategoryTree.h"
#include "browse/SellerPanel.h"
#include "search/SearchWorkspace.h"
#include "service/Request.h"
#include "ui/PictureButton.h"
#include "ui/web/WebBrowser.h"

namespace {

// One log per test process: ctest runs the tests of a suite side by side.
const std::string& ProxyLogPath() {
    static const std::string path =
        ::testing::TempDir() + "velmora-window-proxy-" + std::to_string(getpid()) + ".log";
    return path;
}

// A missing file gives no lines.
std::vector<std::string> ReadLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Never reset by the fixture, so the proxy lives until the process ends.
std::unique_ptr<ProxyProcess> g_proxy;

} // namespace

void WindowFixture::SetUp() {
    TPlatform::SetInstance(&platform);
    boxes = std::make_unique<MessageBoxRecorder>();
    // 0 before the proxy starts, since Proxy() begins its log from an empty file.
    m_logStart = g_proxy ? ReadLines(ProxyLogPath()).size() : 0;
}

void WindowFixture::TearDown() {
    // The window goes first, while the recorder still answers its message boxes and the recording
    // platform is still installed.
    form.reset();
    boxes.reset();
    TPlatform::SetInstance(nullptr);
}

ProxyProcess& WindowFixture::Proxy() {
    if (!g_proxy) {
        // Removed first so that lines of an earlier run under the same path are not counted.
        std::remove(ProxyLogPath().c_str());
        g_proxy = std::make_unique<ProxyProcess>(std::vector<std::string>{"--log", ProxyLogPath()});
    }
    return *g_proxy;
}

std::vector<std::string> WindowFixture::ProxyRequests(const std::string& path) const {
    const std::vector<std::string> all = ReadLines(ProxyLogPath());
    std::vector<std::string> found;
    // min guards a log shorter than when the test began. Matching is by prefix: path "/search"
    // takes "GET /search?q=x" and also "GET /searches".
    for (size_t i = std::min(m_logStart, all.size()); i < all.size(); ++i)
        if (path.empty() || all[i].rfind("GET " + path, 0) == 0) found.push_back(all[i]);
    return found;
}

long WindowFixture::FindLine(const std::vector<std::string>& lines, const std::string& prefix) {
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].rfind(prefix, 0) == 0) return static_cast<long>(i);
    return -1;
}

void WindowFixture::OpenWindow(const std::string& server, const std::string& fallback) {
    // The old window goes before the server settings change, and the new one is built only after
    // they are set.
    form.reset();
    ServerUrl = server.empty() ? Proxy().baseUrl() : server;
    FallbackServerUrl = fallback.empty() ? ServerUrl : fallback;
    form = std::make_unique<TForm1>();
}

TWebBrowser* WindowFixture::View(const char* name) const {
    return Find<TWebBrowser>(name);
}

TSearchWorkspace& WindowFixture::Search() const {
    return *Find<TSearchWorkspace>("SearchWorkspace");
}

TCategoryTree& WindowFixture::Categories() const {
    return *Find<TCategoryTree>("CategoryTree");
}

TSellerPanel& WindowFixture::Sellers() const {
    return *Find<TSellerPanel>("SellerPanel");
}

bool WindowFixture::SearchIdle() const {
    return form && ::SearchIdle(*form);
}

bool WindowFixture::WaitIdle(int timeoutMs) {
    return WaitUntil([&] { return SearchIdle(); }, timeoutMs);
}

bool WindowFixture::WaitForTabs(int count, int timeoutMs) {
    return WaitUntil([&] { return SearchIdle() && Find<QTabBar>("bsSkinTabControl1")->count() == count; },
                     timeoutMs);
}

bool WindowFixture::WaitForCategories(int timeoutMs) {
    return WaitUntil([&] { return !Categories().RootLoading(); }, timeoutMs);
}

void WindowFixture::SearchFor(const QString& keyword) {
    Find<QComboBox>("bsSkinComboBox1")->setEditText(keyword);
    Click("bsSkinLinkImage1");
}

void WindowFixture::Click(const char* name) {
    if (QWidget* w = Find(name)) QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

void WindowFixture::ClickTab(QTabBar* bar, int index) {
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
}
