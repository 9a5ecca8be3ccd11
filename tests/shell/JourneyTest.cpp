// A shopper's first session, end to end: the real window (offscreen) against
// the real reference proxy, driven only by mouse clicks and key strokes.
// Pictures of the window at each stop are saved under the build folder
// (journey/), where CI keeps them as artifacts.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTest>
#include <QTreeWidget>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "service/Data.h"
#include "service/Request.h"
#include "shell/Unit1.h"
#include "tests/support/ProxyProcess.h"
#include "tests/support/QtTestUtil.h"
#include "ui/PictureButton.h"
#include "ui/Platform.h"
#include "ui/web/WebBrowser.h"

namespace {

// Every wait is on a condition; the limits are generous so a loaded machine
// decides nothing.
constexpr int kLong = 60000;
constexpr int kClickRetry = 5000;

class JourneyTest : public ::testing::Test {
protected:
    void SetUp() override {
        // One log per test process: ctest runs tests of this suite side by side.
        logPath = ::testing::TempDir() + "velmora-journey-proxy-" + std::to_string(getpid()) + ".log";
        std::remove(logPath.c_str());
        proxy = std::make_unique<ProxyProcess>(std::vector<std::string>{"--log", logPath});
        TPlatform::SetInstance(&platform);
        ServerUrl = proxy->baseUrl();
        FallbackServerUrl = proxy->baseUrl();
        shots = QStringLiteral(VELMORA_JOURNEY_SHOTS);
        QDir().mkpath(shots);
        // A message box would hold the journey in its own loop: it is noted
        // and closed, and the journey fails.
        QObject::connect(&boxWatch, &QTimer::timeout, [this] {
            if (QWidget* box = QApplication::activeModalWidget()) {
                const QLabel* text = box->findChild<QLabel*>();
                ADD_FAILURE() << "a message box showed: " << (text ? text->text().toStdString() : "");
                box->close();
            }
        });
        boxWatch.start(100);
    }
    void TearDown() override {
        boxWatch.stop();
        form.reset();
        TPlatform::SetInstance(nullptr);
        proxy.reset();
    }

    std::vector<std::string> Requests(const std::string& path) const {
        std::vector<std::string> found;
        std::ifstream in(logPath);
        for (std::string line; std::getline(in, line);)
            if (line.rfind("GET " + path, 0) == 0) found.push_back(line);
        return found;
    }
    int Count(TWebBrowser* view, const QString& selector) {
        return RunJs(view, QStringLiteral("document.querySelectorAll('%1').length").arg(selector)).toInt();
    }
    bool Shows(TWebBrowser* view, const QString& selector, int atLeast = 1) {
        return WaitUntil([&] { return Count(view, selector) >= atLeast; }, kLong);
    }
    // The result page shows exactly the items of the tab: as many pictures, the
    // first and the last price. A page still showing what was there before fails.
    bool ShowsTab(const TAB& tab) {
        int n = 0;
        while (n < TabItemCount && !tab.Items[n].title.empty())
            ++n;
        if (n == 0) return false;
        const QString first = QString::fromStdString(tab.Items[0].price);
        const QString last = QString::fromStdString(tab.Items[n - 1].price);
        return WaitUntil(
            [&] {
                const QString text =
                    RunJs(form->web, QStringLiteral("document.body ? document.body.innerText : ''"))
                        .toString();
                return Count(form->web, QStringLiteral("div.div_pic")) == n && text.contains(first) &&
                       text.contains(last);
            },
            kLong);
    }
    // The shop view shows the first item of the seller's current page.
    bool ShowsShopPage(const SHOP_ITEM& shop) {
        const QString first = QString::fromStdString(shop.Items[0].price);
        return !first.isEmpty() &&
               WaitUntil(
                   [&] {
                       return RunJs(form->webShop,
                                    QStringLiteral("document.body ? document.body.innerText : ''"))
                           .toString()
                           .contains(first);
                   },
                   kLong);
    }
    bool Idle() { return g_searchIdle && form->bsSkinLinkImage1->isEnabled(); }

    // A click in a page lands only once the page is drawn; until the expected
    // effect shows, the click is repeated (never more often than the effect
    // allows: every use below tolerates a second click).
    bool ClickUntil(TWebBrowser* view, const QString& selector, int index,
                    const std::function<bool()>& done) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < kLong) {
            if (ClickElement(view, selector, index) && WaitUntil(done, kClickRetry)) return true;
            if (done()) return true;
        }
        return done();
    }
    void ClickTab(QTabBar* bar, int index) {
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    }
    // The window as the shopper sees it, once every picture of the shown pages
    // is in and each page has drawn two frames since.
    void Shot(const char* name) {
        for (TWebBrowser* view : {form->web, form->web2, form->web3, form->webShop}) {
            if (!view->isVisible()) continue;
            WaitUntil(
                [&] {
                    return RunJs(view, QStringLiteral("Array.from(document.images).every(function(i){"
                                                      "return i.complete;})"))
                        .toBool();
                },
                kLong);
            RunJs(view, QStringLiteral("window.journeyFrames=0;requestAnimationFrame(function(){"
                                       "requestAnimationFrame(function(){window.journeyFrames=2;});});0"));
            WaitUntil([&] { return RunJs(view, QStringLiteral("window.journeyFrames")).toInt() == 2; },
                      kLong);
        }
        const QString path = shots + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png");
        EXPECT_TRUE(form->grab().save(path)) << path.toStdString();
    }

    std::string logPath;
    QString shots;
    QTimer boxWatch;
    std::unique_ptr<ProxyProcess> proxy;
    RecordingPlatform platform;
    std::unique_ptr<TForm1> form;
};

TEST_F(JourneyTest, FirstSessionClicksThroughEveryPanel) {
    // Start: the first result page of all categories, the category tree beside it.
    g_searchIdle = true;
    form = std::make_unique<TForm1>();
    form->show();
    form->activateWindow();
    ASSERT_TRUE(WaitUntil([&] { return Idle() && form->m_tabs.size() == 1; }, kLong));
    ASSERT_TRUE(WaitUntil([&] { return !form->m_rootLoading; }, kLong));
    ASSERT_TRUE(ShowsTab(*form->m_tabs[0]));
    Shot("01-start");

    // A keyword typed and Enter: a second tab with its own results. Chinese
    // comes through the input method, as on a shopper's desktop.
    QLineEdit* keyword = form->bsSkinComboBox1->lineEdit();
    keyword->setFocus();
    QInputMethodEvent typed;
    typed.setCommitString(QStringLiteral("包邮"));
    QApplication::sendEvent(keyword, &typed);
    ASSERT_EQ(form->bsSkinComboBox1->currentText(), "包邮");
    QTest::keyClick(keyword, Qt::Key_Return);
    ASSERT_TRUE(WaitUntil([&] { return Idle() && form->m_tabs.size() == 2; }, kLong));
    ASSERT_EQ(Requests("/aobao/tbk_items.php").size(), 2u);
    EXPECT_NE(Requests("/aobao/tbk_items.php").back().find("keyword=%E5%8C%85%E9%82%AE"), std::string::npos);
    EXPECT_EQ(form->bsSkinTabControl1->count(), 2);
    EXPECT_EQ(form->bsSkinTabControl1->currentIndex(), 1);
    ASSERT_TRUE(ShowsTab(*form->m_tabs[1]));
    Shot("02-keyword-search");

    // Back to the first tab and again to the second, by their tabs: no request.
    ClickTab(form->bsSkinTabControl1, 0);
    EXPECT_EQ(form->bsSkinTabControl1->currentIndex(), 0);
    ASSERT_TRUE(ShowsTab(*form->m_tabs[0]));
    ClickTab(form->bsSkinTabControl1, 1);
    EXPECT_EQ(form->bsSkinTabControl1->currentIndex(), 1);
    ASSERT_TRUE(ShowsTab(*form->m_tabs[1]));
    EXPECT_EQ(Requests("/aobao/tbk_items.php").size(), 2u);

    // Page 2 of the keyword's results.
    ASSERT_GT(form->m_tabs[1]->PageCount, 1);
    ASSERT_TRUE(form->NextBut->isEnabled());
    QTest::mouseClick(form->NextBut, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return Idle() && form->m_tabs[1]->PageNo == 2; }, kLong));
    EXPECT_NE(Requests("/aobao/tbk_items.php").back().find("&page_no=2&"), std::string::npos);
    EXPECT_EQ(form->m_tabs.size(), 2u);
    ASSERT_TRUE(ShowsTab(*form->m_tabs[1]));
    Shot("03-page-2");

    // The list display, picked with the keyboard: a credit picture per row.
    form->bsSkinComboBox4->setFocus();
    QTest::keyClick(form->bsSkinComboBox4, Qt::Key_Down);
    EXPECT_EQ(form->m_tabs[1]->DisplayMode, 1);
    ASSERT_TRUE(Shows(form->web, "div.div_credit"));
    ASSERT_TRUE(ShowsTab(*form->m_tabs[1]));
    Shot("04-list");

    // The seller panel behind the shown page.
    ClickTab(form->bsSkinNotebook1->tabBar(), 1);
    ASSERT_EQ(form->bsSkinNotebook1->currentIndex(), 1);
    ASSERT_FALSE(form->m_sellers[0].Nick.empty());
    ASSERT_TRUE(Shows(form->web2, "div.item"));
    Shot("05-sellers");

    // A seller's shop with more than one page, opened by a click on the seller.
    int seller = 0;
    for (; seller < SellerListSize && !form->m_sellers[seller].Nick.empty(); ++seller) {
        ASSERT_TRUE(ClickUntil(form->web2, QStringLiteral("div.item"), seller,
                               [&] { return form->m_seller == seller && form->Panel9->isVisible(); }));
        if (form->m_sellers[seller].PageCount > 1) break;
    }
    ASSERT_LT(seller, SellerListSize) << "no seller behind this page has a shop of several pages";
    ASSERT_TRUE(ShowsShopPage(form->m_sellers[seller]));
    Shot("06-shop");

    // The shop's second page.
    const size_t shopRequests = Requests("/aobao/tb_items.php").size();
    ASSERT_TRUE(form->bsSkinButtonLabel2->isEnabled());
    QTest::mouseClick(form->bsSkinButtonLabel2, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return form->m_sellers[seller].PageNo == 2; }, kLong));
    ASSERT_EQ(Requests("/aobao/tb_items.php").size(), shopRequests + 1);
    EXPECT_NE(Requests("/aobao/tb_items.php").back().find("&page_no=2&"), std::string::npos);
    ASSERT_TRUE(ShowsShopPage(form->m_sellers[seller]));
    Shot("07-shop-page-2");

    // An item of the shop: its converted click link goes to the user's browser.
    ASSERT_TRUE(ClickUntil(form->webShop, QStringLiteral("a[href=\"00\"]"), 0,
                           [&] { return !platform.opened.isEmpty(); }));
    const std::string link = form->m_sellers[seller].Items[0].click_url;
    EXPECT_FALSE(link.empty());
    EXPECT_EQ(platform.opened.last().toStdString(), link);
    EXPECT_GE(Requests("/aobao/tbk_items_convert.php").size(), 1u);

    // The category tree: a category opened by its expand button loads its
    // children; a click on the first child searches it.
    ClickTab(form->bsSkinNotebook1->tabBar(), 0);
    ASSERT_EQ(form->bsSkinNotebook1->currentIndex(), 0);
    QTreeWidget* tree = form->bsSkinTreeView1;
    QTreeWidgetItem* parent = nullptr;
    for (int i = 1; i < tree->topLevelItemCount() && !parent; ++i) {
        QTreeWidgetItem* node = tree->topLevelItem(i);
        if (node->childCount() == 1 && TForm1::IsPlaceholder(node->child(0))) parent = node;
    }
    ASSERT_TRUE(parent);
    const size_t categoryRequests = Requests("/aobao/tb_itemcats.php").size();
    tree->scrollToItem(parent);
    const QRect row = tree->visualItemRect(parent);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                      QPoint(row.left() - tree->indentation() / 2, row.center().y()));
    ASSERT_TRUE(
        WaitUntil([&] { return parent->isExpanded() && !TForm1::IsPlaceholder(parent->child(0)); }, kLong));
    EXPECT_EQ(Requests("/aobao/tb_itemcats.php").size(), categoryRequests + 1);
    EXPECT_NE(Requests("/aobao/tb_itemcats.php")
                  .back()
                  .find("&parent_cid=" + TForm1::NodeCid(parent).toStdString() + "&"),
              std::string::npos);
    Shot("08-category");

    // The keyword goes first, with the keys a user clears a field with, so the
    // category is searched alone.
    keyword->setFocus();
    QTest::keyClick(keyword, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(keyword, Qt::Key_Delete);
    ASSERT_TRUE(form->bsSkinComboBox1->currentText().isEmpty());
    QTreeWidgetItem* category = parent->child(0);
    const size_t tabs = form->m_tabs.size();
    tree->scrollToItem(category);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(category).center());
    EXPECT_EQ(tree->currentItem(), category);
    ASSERT_TRUE(WaitUntil([&] { return Idle() && form->m_tabs.size() == tabs + 1; }, kLong));
    EXPECT_NE(
        Requests("/aobao/tbk_items.php").back().find("&cid=" + TForm1::NodeCid(category).toStdString() + "&"),
        std::string::npos);
    ASSERT_TRUE(Shows(form->web, "div.div_pic"));
    Shot("09-category-search");

    // The channel page the proxy publishes.
    ClickTab(form->bsSkinNotebook1->tabBar(), 2);
    ASSERT_EQ(form->bsSkinNotebook1->currentIndex(), 2);
    ASSERT_TRUE(WaitUntil([&] { return Requests("/aobao/III/pindao.html").size() == 1; }, kLong));
    ASSERT_TRUE(WaitUntil(
        [&] {
            return !RunJs(form->web3, QStringLiteral("document.body ? document.body.innerText : ''"))
                        .toString()
                        .isEmpty();
        },
        kLong));
    Shot("10-channel");
}

} // namespace
