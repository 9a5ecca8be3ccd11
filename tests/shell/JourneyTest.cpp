// A shopper's first session, end to end: the real window (offscreen) against
// the real reference proxy, driven only by mouse clicks and key strokes.
// Pictures of the window at each stop are saved under the build folder
// (journey/), where CI keeps them as artifacts.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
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

#include "browse/CategoryTree.h"
#include "browse/SellerPanel.h"
#include "search/SearchWorkspace.h"
#include "service/Data.h"
#include "tests/support/WindowFixture.h"
#include "ui/web/WebBrowser.h"

namespace {

// Every wait is on a condition; the limits are generous so a loaded machine
// decides nothing.
constexpr int LongWaitMs = 60000;
constexpr int ClickRetry = 5000;

class JourneyTest : public WindowFixture {
protected:
    void SetUp() override {
        Proxy(); // before the fixture marks where this test's requests begin
        WindowFixture::SetUp();
        shots = QStringLiteral(VELMORA_JOURNEY_SHOTS);
        QDir().mkpath(shots);
        // A message box would hold the journey in its own loop: it is noted
        // and closed, and the journey fails.
        boxes->onShown = [](QMessageBox* box) -> QAbstractButton* {
            ADD_FAILURE() << "a message box showed: " << box->text().toStdString();
            return nullptr;
        };
    }

    std::vector<std::string> Requests(const std::string& path) const { return ProxyRequests(path); }
    int Count(TWebBrowser* view, const QString& selector) {
        return RunJs(view, QStringLiteral("document.querySelectorAll('%1').length").arg(selector)).toInt();
    }
    bool Shows(TWebBrowser* view, const QString& selector, int atLeast = 1) {
        return WaitUntil([&] { return Count(view, selector) >= atLeast; }, LongWaitMs);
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
                    RunJs(View("web"), QStringLiteral("document.body ? document.body.innerText : ''"))
                        .toString();
                return Count(View("web"), QStringLiteral("div.div_pic")) == n && text.contains(first) &&
                       text.contains(last);
            },
            LongWaitMs);
    }
    // The shop view shows the first item of the seller's current page.
    bool ShowsShopPage(const SHOP_ITEM& shop) {
        const QString first = QString::fromStdString(shop.Items[0].price);
        return !first.isEmpty() &&
               WaitUntil(
                   [&] {
                       return RunJs(View("webShop"),
                                    QStringLiteral("document.body ? document.body.innerText : ''"))
                           .toString()
                           .contains(first);
                   },
                   LongWaitMs);
    }
    bool Idle() { return SearchIdle(); }

    // A click in a page lands only once the page is drawn; until the expected
    // effect shows, the click is repeated (never more often than the effect
    // allows: every use below tolerates a second click).
    bool ClickUntil(TWebBrowser* view, const QString& selector, int index,
                    const std::function<bool()>& done) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < LongWaitMs) {
            if (ClickElement(view, selector, index) && WaitUntil(done, ClickRetry)) return true;
            if (done()) return true;
        }
        return done();
    }
    // The window as the shopper sees it, once every picture of the shown pages
    // is in and each page has drawn two frames since.
    void Shot(const char* name) {
        for (TWebBrowser* view : {View("web"), View("web2"), View("web3"), View("webShop")}) {
            if (!view->isVisible()) continue;
            WaitUntil(
                [&] {
                    return RunJs(view, QStringLiteral("Array.from(document.images).every(function(i){"
                                                      "return i.complete;})"))
                        .toBool();
                },
                LongWaitMs);
            RunJs(view, QStringLiteral("window.journeyFrames=0;requestAnimationFrame(function(){"
                                       "requestAnimationFrame(function(){window.journeyFrames=2;});});0"));
            WaitUntil([&] { return RunJs(view, QStringLiteral("window.journeyFrames")).toInt() == 2; },
                      LongWaitMs);
        }
        const QString path = shots + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png");
        EXPECT_TRUE(form->grab().save(path)) << path.toStdString();
    }

    QString shots;
};

TEST_F(JourneyTest, FirstSessionClicksThroughEveryPanel) {
    // Start: the first result page of all categories, the category tree beside it.
    g_searchIdle = true;
    OpenWindow();
    form->show();
    form->activateWindow();
    ASSERT_TRUE(WaitUntil([&] { return Idle() && Search().Tabs().size() == 1; }, LongWaitMs));
    ASSERT_TRUE(WaitUntil([&] { return !Categories().RootLoading(); }, LongWaitMs));
    ASSERT_TRUE(ShowsTab(*Search().Tabs()[0]));
    Shot("01-start");

    // A keyword typed and Enter: a second tab with its own results. Chinese
    // comes through the input method, as on a shopper's desktop.
    QLineEdit* keyword = Find<QComboBox>("bsSkinComboBox1")->lineEdit();
    keyword->setFocus();
    QInputMethodEvent typed;
    typed.setCommitString(QStringLiteral("包邮"));
    QApplication::sendEvent(keyword, &typed);
    ASSERT_EQ(Find<QComboBox>("bsSkinComboBox1")->currentText(), "包邮");
    QTest::keyClick(keyword, Qt::Key_Return);
    ASSERT_TRUE(WaitUntil([&] { return Idle() && Search().Tabs().size() == 2; }, LongWaitMs));
    ASSERT_EQ(Requests("/aobao/tbk_items.php").size(), 2u);
    EXPECT_NE(Requests("/aobao/tbk_items.php").back().find("keyword=%E5%8C%85%E9%82%AE"), std::string::npos);
    EXPECT_EQ(Find<QTabBar>("bsSkinTabControl1")->count(), 2);
    EXPECT_EQ(Find<QTabBar>("bsSkinTabControl1")->currentIndex(), 1);
    ASSERT_TRUE(ShowsTab(*Search().Tabs()[1]));
    Shot("02-keyword-search");

    // Back to the first tab and again to the second, by their tabs: no request.
    ClickTab(Find<QTabBar>("bsSkinTabControl1"), 0);
    EXPECT_EQ(Find<QTabBar>("bsSkinTabControl1")->currentIndex(), 0);
    ASSERT_TRUE(ShowsTab(*Search().Tabs()[0]));
    ClickTab(Find<QTabBar>("bsSkinTabControl1"), 1);
    EXPECT_EQ(Find<QTabBar>("bsSkinTabControl1")->currentIndex(), 1);
    ASSERT_TRUE(ShowsTab(*Search().Tabs()[1]));
    EXPECT_EQ(Requests("/aobao/tbk_items.php").size(), 2u);

    // Page 2 of the keyword's results.
    ASSERT_GT(Search().Tabs()[1]->PageCount, 1);
    ASSERT_TRUE(Find<QPushButton>("NextBut")->isEnabled());
    QTest::mouseClick(Find<QPushButton>("NextBut"), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return Idle() && Search().Tabs()[1]->PageNo == 2; }, LongWaitMs));
    EXPECT_NE(Requests("/aobao/tbk_items.php").back().find("&page_no=2&"), std::string::npos);
    EXPECT_EQ(Search().Tabs().size(), 2u);
    ASSERT_TRUE(ShowsTab(*Search().Tabs()[1]));
    Shot("03-page-2");

    // The list display, picked with the keyboard: a credit picture per row.
    Find<QComboBox>("bsSkinComboBox4")->setFocus();
    QTest::keyClick(Find<QComboBox>("bsSkinComboBox4"), Qt::Key_Down);
    EXPECT_EQ(Search().Tabs()[1]->DisplayMode, 1);
    ASSERT_TRUE(Shows(View("web"), "div.div_credit"));
    ASSERT_TRUE(ShowsTab(*Search().Tabs()[1]));
    Shot("04-list");

    // The seller panel behind the shown page.
    ClickTab(Find<QTabWidget>("bsSkinNotebook1")->tabBar(), 1);
    ASSERT_EQ(Find<QTabWidget>("bsSkinNotebook1")->currentIndex(), 1);
    ASSERT_FALSE(Sellers().Sellers()[0].Nick.empty());
    ASSERT_TRUE(Shows(View("web2"), "div.item"));
    Shot("05-sellers");

    // A seller's shop with more than one page, opened by a click on the seller.
    int seller = 0;
    for (; seller < SellerListSize && !Sellers().Sellers()[seller].Nick.empty(); ++seller) {
        ASSERT_TRUE(ClickUntil(View("web2"), QStringLiteral("div.item"), seller, [&] {
            return Sellers().Seller() == seller && Find<QWidget>("Panel9")->isVisible();
        }));
        if (Sellers().Sellers()[seller].PageCount > 1) break;
    }
    ASSERT_LT(seller, SellerListSize) << "no seller behind this page has a shop of several pages";
    ASSERT_TRUE(ShowsShopPage(Sellers().Sellers()[seller]));
    Shot("06-shop");

    // The shop's second page.
    const size_t shopRequests = Requests("/aobao/tb_items.php").size();
    ASSERT_TRUE(Find<QPushButton>("bsSkinButtonLabel2")->isEnabled());
    QTest::mouseClick(Find<QPushButton>("bsSkinButtonLabel2"), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return Sellers().Sellers()[seller].PageNo == 2; }, LongWaitMs));
    ASSERT_EQ(Requests("/aobao/tb_items.php").size(), shopRequests + 1);
    EXPECT_NE(Requests("/aobao/tb_items.php").back().find("&page_no=2&"), std::string::npos);
    ASSERT_TRUE(ShowsShopPage(Sellers().Sellers()[seller]));
    Shot("07-shop-page-2");

    // An item of the shop: its converted click link goes to the user's browser.
    ASSERT_TRUE(ClickUntil(View("webShop"), QStringLiteral("a[href=\"00\"]"), 0,
                           [&] { return !platform.opened.isEmpty(); }));
    const std::string link = Sellers().Sellers()[seller].Items[0].click_url;
    EXPECT_FALSE(link.empty());
    EXPECT_EQ(platform.opened.last().toStdString(), link);
    EXPECT_GE(Requests("/aobao/tbk_items_convert.php").size(), 1u);

    // The category tree: a category opened by its expand button loads its
    // children; a click on the first child searches it.
    ClickTab(Find<QTabWidget>("bsSkinNotebook1")->tabBar(), 0);
    ASSERT_EQ(Find<QTabWidget>("bsSkinNotebook1")->currentIndex(), 0);
    QTreeWidget* tree = Find<QTreeWidget>("bsSkinTreeView1");
    QTreeWidgetItem* parent = nullptr;
    for (int i = 1; i < tree->topLevelItemCount() && !parent; ++i) {
        QTreeWidgetItem* node = tree->topLevelItem(i);
        if (node->childCount() == 1 && TCategoryTree::IsPlaceholder(node->child(0))) parent = node;
    }
    ASSERT_TRUE(parent);
    const size_t categoryRequests = Requests("/aobao/tb_itemcats.php").size();
    tree->scrollToItem(parent);
    const QRect row = tree->visualItemRect(parent);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                      QPoint(row.left() - tree->indentation() / 2, row.center().y()));
    ASSERT_TRUE(WaitUntil(
        [&] { return parent->isExpanded() && !TCategoryTree::IsPlaceholder(parent->child(0)); }, LongWaitMs));
    EXPECT_EQ(Requests("/aobao/tb_itemcats.php").size(), categoryRequests + 1);
    EXPECT_NE(Requests("/aobao/tb_itemcats.php")
                  .back()
                  .find("&parent_cid=" + TCategoryTree::NodeCid(parent).toStdString() + "&"),
              std::string::npos);
    Shot("08-category");

    // The keyword goes first, with the keys a user clears a field with, so the
    // category is searched alone.
    keyword->setFocus();
    QTest::keyClick(keyword, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(keyword, Qt::Key_Delete);
    ASSERT_TRUE(Find<QComboBox>("bsSkinComboBox1")->currentText().isEmpty());
    QTreeWidgetItem* category = parent->child(0);
    const size_t tabs = Search().Tabs().size();
    tree->scrollToItem(category);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(category).center());
    EXPECT_EQ(tree->currentItem(), category);
    ASSERT_TRUE(WaitUntil([&] { return Idle() && Search().Tabs().size() == tabs + 1; }, LongWaitMs));
    EXPECT_NE(Requests("/aobao/tbk_items.php")
                  .back()
                  .find("&cid=" + TCategoryTree::NodeCid(category).toStdString() + "&"),
              std::string::npos);
    ASSERT_TRUE(Shows(View("web"), "div.div_pic"));
    Shot("09-category-search");

    // The channel page the proxy publishes.
    ClickTab(Find<QTabWidget>("bsSkinNotebook1")->tabBar(), 2);
    ASSERT_EQ(Find<QTabWidget>("bsSkinNotebook1")->currentIndex(), 2);
    ASSERT_TRUE(WaitUntil([&] { return Requests("/aobao/III/pindao.html").size() == 1; }, LongWaitMs));
    ASSERT_TRUE(WaitUntil(
        [&] {
            return !RunJs(View("web3"), QStringLiteral("document.body ? document.body.innerText : ''"))
                        .toString()
                        .isEmpty();
        },
        LongWaitMs));
    Shot("10-channel");
}

} // namespace
