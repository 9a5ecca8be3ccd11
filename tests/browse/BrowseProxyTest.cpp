// The browsing panels as a new user meets them, against the reference proxy:
// categories, a search from one, the seller panel, a seller's shop with its
// pager and display mode, an item's converted link, the published pages.
#include <QComboBox>
#include <QTabWidget>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browse/CategoryTree.h"
#include "browse/SellerPanel.h"
#include "service/Data.h"
#include "tests/support/QtTestUtil.h"
#include "tests/support/WindowFixture.h"
#include "ui/web/WebBrowser.h"

namespace {

class BrowseProxyTest : public WindowFixture {
protected:
    QString PageText(TWebBrowser* view) {
        return RunJs(view, QStringLiteral("document.body ? document.body.innerHTML : ''")).toString();
    }
};

TEST_F(BrowseProxyTest, NewUserWalksThroughThePanels) {
    OpenWindow();
    form->show();
    ASSERT_TRUE(WaitForTabs(1));
    ASSERT_TRUE(WaitForCategories());
    QTreeWidget* tree = Find<QTreeWidget>("bsSkinTreeView1");
    auto* notebook = Find<QTabWidget>("bsSkinNotebook1");
    TWebBrowser* list = View("web2");
    TWebBrowser* shop = View("webShop");

    // The top level: "所有类目" and the platform's categories, each with its picture.
    ASSERT_GT(tree->topLevelItemCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), "所有类目");
    QTreeWidgetItem* parent = nullptr;
    for (int i = 1; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* node = tree->topLevelItem(i);
        const int picture = TopCategoryIcon(node->text(0).toStdString());
        EXPECT_GT(picture, 0) << node->text(0).toStdString();
        if (!parent && node->childCount() == 1 && TCategoryTree::IsPlaceholder(node->child(0))) parent = node;
    }
    ASSERT_TRUE(parent);

    // Expanding a category loads its children once.
    parent->setExpanded(true);
    ASSERT_GT(parent->childCount(), 0);
    ASSERT_FALSE(TCategoryTree::IsPlaceholder(parent->child(0)));
    parent->setExpanded(false);
    parent->setExpanded(true);
    EXPECT_EQ(ProxyRequests("/aobao/tb_itemcats.php").size(), 2u);

    // Selecting a sub-category searches it and lists its sellers.
    QTreeWidgetItem* category = parent->child(0);
    tree->setCurrentItem(category);
    ASSERT_TRUE(WaitForTabs(2));
    const auto searches = ProxyRequests("/aobao/tbk_items.php");
    ASSERT_EQ(searches.size(), 2u);
    EXPECT_NE(searches.back().find("&cid=" + TCategoryTree::NodeCid(category).toStdString() + "&"),
              std::string::npos);
    const ASHOP_ITEM& sellers = Sellers().Sellers();
    ASSERT_FALSE(sellers[0].Nick.empty());
    notebook->setCurrentIndex(1);
    ASSERT_TRUE(WaitUntil(
        [&] { return PageText(list).contains(QString::fromStdString("卖家：" + sellers[0].Nick)); }));
    ASSERT_TRUE(WaitForSettledPage(list));

    // A seller with a shop of several pages, opened from the seller panel.
    int seller = 0;
    for (; seller < SellerListSize && !sellers[seller].Nick.empty(); ++seller) {
        ASSERT_TRUE(ClickElement(list, QStringLiteral("div.item"), seller));
        ASSERT_TRUE(WaitUntil([&] { return Sellers().Seller() == seller; }));
        if (sellers[seller].PageCount > 1) break;
    }
    ASSERT_LT(seller, SellerListSize) << "no seller of this category has a shop of several pages";
    ASSERT_TRUE(Find("Panel9")->isVisible());
    ASSERT_TRUE(WaitUntil(
        [&] { return PageText(shop).contains(QString::fromStdString(sellers[seller].Items[0].title)); }));

    // Paging the shop, then the other display mode without a request.
    const size_t shopRequests = ProxyRequests("/aobao/tb_items.php").size();
    Click("bsSkinButtonLabel2");
    EXPECT_EQ(sellers[seller].PageNo, 2);
    ASSERT_EQ(ProxyRequests("/aobao/tb_items.php").size(), shopRequests + 1);
    EXPECT_NE(ProxyRequests("/aobao/tb_items.php").back().find("&page_no=2&"), std::string::npos);
    Find<QComboBox>("ComboBox2")->setCurrentIndex(1);
    ASSERT_TRUE(WaitUntil([&] { return PageText(shop).contains("_160x160.jpg"); }));
    ASSERT_TRUE(WaitForSettledPage(shop));
    EXPECT_EQ(ProxyRequests("/aobao/tb_items.php").size(), shopRequests + 1);

    // An item click opens its converted click link in the user's browser.
    ASSERT_TRUE(ClickElement(shop, QStringLiteral("a[href=\"00\"]"), 1));
    ASSERT_TRUE(WaitUntil([&] { return !platform.opened.isEmpty(); }));
    const std::string link = sellers[seller].Items[0].click_url;
    EXPECT_FALSE(link.empty());
    EXPECT_NE(link, sellers[seller].ShopUrl);
    EXPECT_EQ(platform.opened.last().toStdString(), link);
    EXPECT_EQ(ProxyRequests("/aobao/tbk_items_convert.php").size(), 1u);

    // The channel and event pages, each once.
    for (int page : {2, 3, 2, 0, 3})
        notebook->setCurrentIndex(page);
    ASSERT_TRUE(WaitUntil([&] {
        return ProxyRequests("/aobao/III/pindao.html").size() == 1 &&
               ProxyRequests("/aobao/III/huodong.html").size() == 1;
    }));
    EXPECT_FALSE(Find("Panel9")->isVisible());
    Settle(200);
    EXPECT_EQ(ProxyRequests("/aobao/III/pindao.html").size(), 1u);
    EXPECT_EQ(ProxyRequests("/aobao/III/huodong.html").size(), 1u);
}

} // namespace
