// The browsing panels in the real window, offscreen, against a local catalogue
// service: category tree, seller list, seller shop, published pages.
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "browse/CategoryTree.h"
#include "browse/SellerPanel.h"
#include "tests/browse/CatalogueServer.h"
#include "tests/support/QtTestUtil.h"
#include "tests/support/WindowFixture.h"
#include "ui/MyScrollBar.h"
#include "ui/Pictures.h"
#include "ui/Skin.h"
#include "ui/web/WebBrowser.h"

namespace {

QString PageText(TWebBrowser* view) {
    QString text;
    bool done = false;
    view->View()->page()->toHtml([&](const QString& html) {
        text = html;
        done = true;
    });
    WaitUntil([&] { return done; });
    return text;
}

// Two digits, as the pages write a position.
QString Position(int p) {
    return QStringLiteral("%1").arg(p, 2, 10, QLatin1Char('0'));
}

class BrowseTest : public WindowFixture {
protected:
    static void SetUpTestSuite() { server = new CatalogueServer; }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }

    void SetUp() override {
        WindowFixture::SetUp();
        server->Reset();
    }

    // The last request for path: the pages shown meanwhile ask for their
    // pictures from the same server.
    static std::string LastTarget(const std::string& path) {
        const std::vector<std::string> found = server->TargetsOf(path);
        return found.empty() ? std::string() : found.back();
    }

    // A new window against the local service, shown, after its start-up
    // search has ended and the tree's top level is in.
    void Start() {
        OpenWindow(server->Base());
        form->show();
        ASSERT_TRUE(WaitForTabs(1));
        ASSERT_TRUE(WaitForCategories());
        ASSERT_TRUE(WaitUntil([&] { return View("web2")->HasDocument() && View("webShop")->HasDocument(); }));
    }

    QTreeWidget* Tree() const { return Find<QTreeWidget>("bsSkinTreeView1"); }
    QTreeWidgetItem* Top(const QString& name) {
        QTreeWidget* tree = Tree();
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            if (tree->topLevelItem(i)->text(0) == name) return tree->topLevelItem(i);
        return nullptr;
    }
    QStringList Names(QTreeWidgetItem* parent) {
        QTreeWidget* tree = Tree();
        QStringList names;
        const int n = parent ? parent->childCount() : tree->topLevelItemCount();
        for (int i = 0; i < n; ++i)
            names << (parent ? parent->child(i) : tree->topLevelItem(i))->text(0);
        return names;
    }
    // The node shows the category picture of that index, as the window draws them.
    bool SameIcon(QTreeWidgetItem* node, int picture) {
        if (m_categoryPictures.isEmpty()) m_categoryPictures = Pictures::CategoryIcons();
        return node->icon(0).pixmap(16, 16).toImage() ==
               QIcon(m_categoryPictures.at(picture)).pixmap(16, 16).toImage();
    }
    // A left click on the node's row, as a user chooses a category.
    void ChooseNode(QTreeWidgetItem* node) {
        QTreeWidget* tree = Tree();
        tree->scrollToItem(node);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
    }

    // A result tab with one item of each of the given sellers, searched for as
    // a user does; the seller list is built from it.
    void ShowResultTab(const std::vector<std::string>& nicks) {
        const int tabs = Find<QTabBar>("bsSkinTabControl1")->count();
        server->AnswerNextSearchWith(nicks);
        SearchFor(QStringLiteral("r%1").arg(tabs)); // a keyword of its own: a tab of its own
        ASSERT_TRUE(WaitForTabs(tabs + 1));
    }

    // Clicks the index-th element matching selector in the view as a user
    // does, once the page shows it and has settled, its pictures in (ready
    // holds for it, as `e`), and waits until the window has handled the
    // navigation the click asks for, to an address ending in tail. True when
    // the window cancelled it.
    bool ClickAndWait(TWebBrowser* view, const QString& selector, int index, const QString& tail,
                      const QString& ready = QStringLiteral("true")) {
        EXPECT_TRUE(WaitForSettledPage(
            view,
            QStringLiteral("(function(){var e=document.querySelectorAll('%1')[%2];return !!e&&(%3);})()")
                .arg(selector)
                .arg(index)
                .arg(ready)))
            << selector.toStdString();
        // Connected after the window's own binding: it hears the navigation
        // once the window is done with it.
        std::optional<bool> cancelled;
        const auto seen = QObject::connect(view, &TWebBrowser::BeforeNavigate2, view,
                                           [&](const QString& url, bool* cancel) {
                                               if (url.endsWith(tail)) cancelled = *cancel;
                                           });
        const bool handled =
            ClickElement(view, selector, index) && WaitUntil([&] { return cancelled.has_value(); });
        QObject::disconnect(seen);
        EXPECT_TRUE(handled) << "the click's navigation to ..." << tail.toStdString()
                             << " never reached the window";
        return cancelled.value_or(false);
    }
    // The entry of seller p in the seller list (on its notebook page).
    bool ClickSeller(int p) {
        Find<QTabWidget>("bsSkinNotebook1")->setCurrentIndex(1); // the seller page
        const QString nick = QString::fromStdString(Sellers().Sellers()[static_cast<size_t>(p)].Nick);
        return ClickAndWait(View("web2"), QStringLiteral("a[href=\"#%1\"] .item").arg(Position(p)), 0,
                            QLatin1Char('#') + Position(p),
                            QStringLiteral("e.querySelector('.mytitle').textContent=='卖家：%1'").arg(nick));
    }
    // The title of item k of the shop page shown.
    bool ClickShopItem(int k) {
        return ClickAndWait(View("webShop"), QStringLiteral("a[href=\"%1\"]").arg(Position(k)), 1,
                            QLatin1Char('/') + Position(k));
    }
    // Chooses a page in the shop's page list, as a user does with the list
    // open: also the page already shown.
    void ChooseShopPage(int index) {
        auto* pages = Find<QComboBox>("ComboBox1");
        pages->showPopup();
        pages->view()->setCurrentIndex(pages->model()->index(index, 0));
        QTest::keyClick(pages->view(), Qt::Key_Return);
    }
    // The shop page shown, asked for again by choosing it in the page list;
    // returns once the view shows it written anew (a click on the page it
    // replaces would be lost with it).
    void ReloadShopPage() {
        TWebBrowser* shop = View("webShop");
        ASSERT_TRUE(
            RunJs(shop, QStringLiteral("document.body.setAttribute('data-replaced', ''); true")).toBool());
        ChooseShopPage(Find<QComboBox>("ComboBox1")->currentIndex());
        ASSERT_TRUE(WaitUntil([&] {
            return RunJs(shop,
                         QStringLiteral("!!document.body && !document.body.hasAttribute('data-replaced')"))
                .toBool();
        }));
    }
    // The user quits while the shop of seller p is on its way: the window is
    // closed as soon as the service has the request, its answer held back.
    // The hold stays on. True once closed that way.
    bool CloseWhileTheShopHangs(int p) {
        server->HoldShops(true);
        bool closed = false;
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (server->Count("/aobao/tb_items.php") == 0 || closed) return;
            closed = true;
            form->close();
        });
        closer.start(20);
        ClickSeller(p); // returns once the click's handling is over
        closer.stop();
        return closed;
    }
    QWidget* ShopArea() const { return Find("Panel9"); }
    std::vector<bool> PagerLabels() {
        return {Find<QPushButton>("bsSkinButtonLabel4")->isEnabled(),
                Find<QPushButton>("bsSkinButtonLabel1")->isEnabled(),
                Find<QPushButton>("bsSkinButtonLabel2")->isEnabled(),
                Find<QPushButton>("bsSkinButtonLabel3")->isEnabled()};
    }
    QStringList PageList() {
        auto* pages = Find<QComboBox>("ComboBox1");
        QStringList list;
        for (int i = 0; i < pages->count(); ++i)
            list << pages->itemText(i);
        return list;
    }

    static CatalogueServer* server;

private:
    QList<QPixmap> m_categoryPictures;
};

CatalogueServer* BrowseTest::server = nullptr;

// ---------------------------------------------------------------- category tree

TEST_F(BrowseTest, RootLevelSkipsEmptyIdsAndErrorRowsAndPicksIcons) {
    server->SetCategories("0", {{"16", "女装/女士精品", "true"},
                                {"", "no id", "true"},
                                {"17", "error", "false"},
                                {"18", "乐器/吉他/钢琴/配件", "false"},
                                {"19", "not in the table", "true"},
                                {"x9", "not an id", "false"}});
    Start();
    ASSERT_EQ(server->TargetsOf("/aobao/tb_itemcats.php").size(), 1u);
    EXPECT_NE(server->TargetsOf("/aobao/tb_itemcats.php")[0].find("&parent_cid=0&"), std::string::npos);
    // Selecting "所有类目" started the first search.
    EXPECT_EQ(server->Count("/aobao/tbk_items.php"), 1);
    EXPECT_EQ(Names(nullptr),
              (QStringList{"所有类目", "女装/女士精品", "乐器/吉他/钢琴/配件", "not in the table"}));
    QTreeWidgetItem* all = Tree()->topLevelItem(0);
    EXPECT_EQ(Tree()->currentItem(), all);
    EXPECT_EQ(TCategoryTree::NodeCid(all), "0");
    EXPECT_EQ(all->childCount(), 0);
    EXPECT_TRUE(SameIcon(all, 0));
    EXPECT_TRUE(SameIcon(Top("女装/女士精品"), 1));
    EXPECT_TRUE(SameIcon(Top("乐器/吉他/钢琴/配件"), 65));
    EXPECT_TRUE(SameIcon(Top("not in the table"), 0));
    EXPECT_EQ(TCategoryTree::NodeCid(Top("女装/女士精品")), "16");
    // Placeholders only under is_parent "true".
    EXPECT_EQ(Top("女装/女士精品")->childCount(), 1);
    EXPECT_TRUE(TCategoryTree::IsPlaceholder(Top("女装/女士精品")->child(0)));
    EXPECT_EQ(Top("乐器/吉他/钢琴/配件")->childCount(), 0);
}

TEST_F(BrowseTest, FailedRootRequestKeepsOnlyAllCategories) {
    server->Fail("/aobao/tb_itemcats.php");
    Start();
    EXPECT_EQ(Names(nullptr), QStringList{"所有类目"});
}

TEST_F(BrowseTest, ExpansionRules) {
    std::vector<Category> seventy;
    for (int i = 0; i < 70; ++i)
        seventy.push_back({std::to_string(1000 + i), "c" + std::to_string(i), "false"});
    struct Case {
        const char* what;
        std::vector<Category> children;
        bool fail;
        QStringList shown;           // children after the first expansion ("" = placeholder)
        int childrenWithPlaceholder; // children that got an expand button
    } cases[] = {
        {"empty id in the middle ends the list",
         {{"101", "a", "true"}, {"", "gap", "false"}, {"103", "c", "false"}},
         false,
         {"a"},
         1},
        {"error rows are ordinary here", {{"101", "error", "false"}}, false, {"error"}, 0},
        {"a category without a name is no placeholder",
         {{"101", "", "false"}, {"102", "b", "true"}},
         false,
         {"", "b"},
         1},
        {"70 rows show as 61", seventy, false, {}, 0},
        {"empty answer removes the expand button", {}, false, {}, 0},
        {"failed request keeps the placeholder", {{"101", "a", "false"}}, true, {""}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server->Reset();
        server->SetCategories("0", {{"16", "女装/女士精品", "true"}});
        server->SetCategories("16", c.children);
        server->Fail("cats:16", c.fail);
        Start();
        QTreeWidgetItem* node = Top("女装/女士精品");
        ASSERT_TRUE(node);
        node->setExpanded(true);
        EXPECT_EQ(server->Count("/aobao/tb_itemcats.php"), 2);
        if (c.children.size() == 70) {
            ASSERT_EQ(node->childCount(), 61);
            EXPECT_EQ(node->child(60)->text(0), "c60");
        } else {
            EXPECT_EQ(Names(node), c.shown);
        }
        int withButton = 0;
        for (int i = 0; i < node->childCount(); ++i) {
            QTreeWidgetItem* child = node->child(i);
            if (TCategoryTree::IsPlaceholder(child)) continue;
            EXPECT_TRUE(SameIcon(child, 1)) << "children show the picture of their parent";
            withButton += child->childCount() == 1 && TCategoryTree::IsPlaceholder(child->child(0));
        }
        EXPECT_EQ(withButton, c.childrenWithPlaceholder);

        // Collapsing and expanding again asks only while nothing is loaded.
        node->setExpanded(false);
        server->Fail("cats:16", false);
        node->setExpanded(true);
        EXPECT_EQ(server->Count("/aobao/tb_itemcats.php"), c.fail ? 3 : 2);
        if (c.children.empty()) {
            EXPECT_EQ(node->childCount(), 0);
        }
    }
}

TEST_F(BrowseTest, PlaceholderCannotBeSelectedAndStartsNothing) {
    server->SetCategories("0", {{"16", "女装/女士精品", "true"}});
    server->Fail("cats:16");
    Start();
    // The search the selection starts waits for its answer; no other starts meanwhile.
    server->HoldSearches(true);
    QTreeWidget* tree = Tree();
    QTreeWidgetItem* node = Top("女装/女士精品");
    tree->setCurrentItem(node);
    node->setExpanded(true); // fails: the empty entry shows
    QTreeWidgetItem* placeholder = node->child(0);
    ASSERT_TRUE(TCategoryTree::IsPlaceholder(placeholder));
    QApplication::processEvents();

    const QRect r = tree->visualItemRect(placeholder);
    ASSERT_TRUE(r.isValid());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_EQ(tree->currentItem(), node);
    QTest::keyClick(tree, Qt::Key_Down);
    EXPECT_NE(tree->currentItem(), placeholder);
    // Even if asked directly, a placeholder searches its parent's category.
    EXPECT_EQ(TCategoryTree::NodeCid(placeholder), "16");
}

TEST_F(BrowseTest, SelectingACategorySearchesItOnlyWhileTreeChangesAreEnabled) {
    server->SetCategories("0", {{"16", "女装/女士精品", "false"}, {"17", "男装", "false"}});
    Start();
    QTreeWidget* tree = Tree();
    // Chosen by the user: the category is searched, in a tab of its own.
    ChooseNode(Top("男装"));
    ASSERT_TRUE(WaitForTabs(2));
    EXPECT_NE(server->TargetsOf("/aobao/tbk_items.php").back().find("&cid=17&"), std::string::npos);

    // Showing the first tab again puts its category back in the tree without a
    // search, even while the keyword box holds a keyword typed meanwhile, which
    // a search from the tree would look for in a tab of its own.
    Find<QComboBox>("bsSkinComboBox1")->setEditText(QStringLiteral("typed"));
    ClickTab(Find<QTabBar>("bsSkinTabControl1"), 0);
    EXPECT_EQ(tree->currentItem(), tree->topLevelItem(0));
    EXPECT_TRUE(SearchIdle());
    Settle(200);
    EXPECT_EQ(server->Count("/aobao/tbk_items.php"), 2);

    // Then a category the user chooses is searched again.
    ChooseNode(Top("女装/女士精品"));
    ASSERT_TRUE(WaitForTabs(3));
    EXPECT_NE(server->TargetsOf("/aobao/tbk_items.php").back().find("&cid=16&"), std::string::npos);
}

TEST_F(BrowseTest, TreeDrawsSelectedNodeRedOnLightCyan) {
    Start();
    auto* delegate = dynamic_cast<TCategoryDelegate*>(Tree()->itemDelegate());
    ASSERT_TRUE(delegate);
    const QModelIndex index = Tree()->model()->index(0, 0);
    QStyleOptionViewItem selected;
    selected.state = QStyle::State_Selected | QStyle::State_Enabled;
    delegate->initStyleOption(&selected, index);
    EXPECT_EQ(selected.palette.color(QPalette::HighlightedText), QColor(0xFF, 0, 0));
    EXPECT_EQ(selected.backgroundBrush.color(), QColor(0x80, 0xFF, 0xFF));
    QStyleOptionViewItem plain;
    plain.state = QStyle::State_Enabled;
    delegate->initStyleOption(&plain, index);
    EXPECT_EQ(plain.palette.color(QPalette::Text), LoadSkin().activeFontColor);
}

// ---------------------------------------------------------------- seller list

TEST_F(BrowseTest, SellerListOfFortyItemsFromThreeSellers) {
    Start();
    std::vector<std::string> nicks(40, "c");
    for (int i = 0; i < 5; ++i)
        nicks[i] = "a";
    nicks[5] = nicks[6] = "b";
    nicks[7] = "c";
    nicks[8] = "a";
    ShowResultTab(nicks);
    const ASHOP_ITEM& sellers = Sellers().Sellers();
    EXPECT_EQ(sellers[0].Nick, "a");
    EXPECT_EQ(sellers[1].Nick, "b");
    EXPECT_EQ(sellers[2].Nick, "c");
    EXPECT_TRUE(sellers[3].Nick.empty());
    Find<QTabWidget>("bsSkinNotebook1")->setCurrentIndex(1); // the seller page
    ASSERT_TRUE(WaitUntil([&] { return PageText(View("web2")).contains("卖家：c"); }));
    const QString html = PageText(View("web2"));
    EXPECT_TRUE(html.contains("href=\"#00\"") && html.contains("href=\"#01\"") &&
                html.contains("href=\"#02\""));
    EXPECT_FALSE(html.contains("href=\"#03\""));
}

TEST_F(BrowseTest, SellerEntryClickedInThePageOpensTheShop) {
    Start();
    server->SetShop(12, 12);
    ShowResultTab({"a", "b", "a"});
    Find<QTabWidget>("bsSkinNotebook1")->setCurrentIndex(1); // the seller page
    ASSERT_TRUE(WaitUntil([&] { return PageText(View("web2")).contains("卖家：b"); }));
    ClickSeller(1);
    ASSERT_TRUE(WaitUntil([&] { return ShopArea()->isVisible(); }));
    EXPECT_EQ(Sellers().Seller(), 1);
}

TEST_F(BrowseTest, SellerClickOpensTheShopAndSecondClickUsesTheCache) {
    Start();
    server->SetShop(12, 12);
    ShowResultTab({"a", "b", "a"});
    EXPECT_TRUE(ClickSeller(1));
    ASSERT_TRUE(ShopArea()->isVisible());
    EXPECT_EQ(Sellers().Seller(), 1);
    EXPECT_EQ(server->Count("/aobao/tb_items.php"), 1);
    const std::string target = LastTarget("/aobao/tb_items.php");
    EXPECT_NE(target.find("&nicks=%62&page_no=1&order_by=volume&"), std::string::npos) << target;
    EXPECT_FALSE(Find("Button1")->isVisible());
    ASSERT_TRUE(WaitUntil([&] { return PageText(View("webShop")).contains("Item 10111"); }));

    // The same seller again: shown from the cache, no request.
    EXPECT_TRUE(ClickSeller(1));
    EXPECT_EQ(server->Count("/aobao/tb_items.php"), 1);
    EXPECT_TRUE(ShopArea()->isVisible());

    // Anything but a listed position is cancelled and does nothing. No link of
    // the list leads there: the view reports them as the engine would.
    TWebBrowser* list = View("web2");
    bool cancel = false;
    emit list->BeforeNavigate2(QStringLiteral("http://velmora.local/#45"), &cancel);
    EXPECT_TRUE(cancel);
    cancel = false;
    emit list->BeforeNavigate2(QStringLiteral("about:blank"), &cancel);
    EXPECT_FALSE(cancel);
    EXPECT_EQ(Sellers().Seller(), 1);
    EXPECT_EQ(server->Count("/aobao/tb_items.php"), 1);
}

TEST_F(BrowseTest, KeyboardAndRightButtonNeverReachTheSellerList) {
    Start();
    Find<QTabWidget>("bsSkinNotebook1")->setCurrentIndex(1); // the seller page
    ASSERT_TRUE(WaitUntil([&] { return View("web2")->View()->focusProxy() != nullptr; }));
    QWidget* inner = View("web2")->View()->focusProxy();
    struct Seen : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            switch (e->type()) {
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
                ++count;
                break;
            default:
                break;
            }
            return false;
        }
    } seen;
    inner->installEventFilter(&seen);
    QKeyEvent down(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_F5, Qt::NoModifier);
    QApplication::sendEvent(inner, &down);
    QApplication::sendEvent(inner, &up);
    const QPointF at(5, 5);
    QMouseEvent press(QEvent::MouseButtonPress, at, inner->mapToGlobal(at), Qt::RightButton, Qt::RightButton,
                      {});
    QMouseEvent release(QEvent::MouseButtonRelease, at, inner->mapToGlobal(at), Qt::RightButton, Qt::NoButton,
                        {});
    QApplication::sendEvent(inner, &press);
    QApplication::sendEvent(inner, &release);
    EXPECT_EQ(seen.count, 0);
    inner->removeEventFilter(&seen);
}

// A search started earlier ends while a seller's shop is on screen: the seller
// list is rebuilt beneath it, and the shop stays, with its pager and item
// clicks acting on the seller it shows, until the category page is chosen.
TEST_F(BrowseTest, ShopOnScreenStaysWhileAnEarlierSearchEnds) {
    Start();
    server->SetShop(41, 40); // two pages
    server->HoldSearches(true);
    SearchFor(QStringLiteral("later"));
    ASSERT_TRUE(WaitUntil([&] { return server->Count("/aobao/tbk_items.php") == 2; }));

    // Meanwhile the shopper opens the shop of the first result's seller.
    Find<QTabWidget>("bsSkinNotebook1")->setCurrentIndex(1);
    ASSERT_TRUE(WaitUntil([&] { return PageText(View("web2")).contains("卖家：first"); }));
    ClickSeller(0);
    ASSERT_TRUE(WaitUntil([&] { return ShopArea()->isVisible(); }));
    ASSERT_TRUE(WaitUntil([&] { return PageText(View("webShop")).contains("Item 10139"); }));

    server->HoldSearches(false);
    ASSERT_TRUE(WaitForTabs(2));
    EXPECT_TRUE(ShopArea()->isVisible());
    EXPECT_FALSE(Find("Button1")->isVisible());
    EXPECT_EQ(Sellers().Sellers()[0].Nick, "first"); // the new list, with an empty shop cache
    EXPECT_TRUE(Sellers().Sellers()[0].Items[0].title.empty());

    // The shop's pager pages the seller on screen.
    Click("bsSkinButtonLabel2");
    EXPECT_EQ(server->Count("/aobao/tb_items.php"), 2);
    const std::string nickFirst = "&nicks=%66%69%72%73%74&page_no=2&"; // "first", each letter encoded
    EXPECT_NE(LastTarget("/aobao/tb_items.php").find(nickFirst), std::string::npos);
    ASSERT_TRUE(WaitUntil([&] { return PageText(View("webShop")).contains("Item 20103"); }));
    EXPECT_EQ(PageList(), (QStringList{"1", "2"}));
    EXPECT_EQ(Find<QComboBox>("ComboBox1")->currentIndex(), 1);

    // An item click in the page opens that item's converted link.
    ClickShopItem(3);
    ASSERT_TRUE(WaitUntil([&] { return !platform.opened.isEmpty(); }));
    EXPECT_EQ(platform.opened.last().toStdString(), CatalogueServer::ClickUrl(CatalogueServer::ItemId(2, 3)));

    // The category page puts the result area back.
    Find<QTabWidget>("bsSkinNotebook1")->setCurrentIndex(0);
    EXPECT_FALSE(ShopArea()->isVisible());
    EXPECT_TRUE(Find("Button1")->isVisible());
}

// ---------------------------------------------------------------- seller shop

TEST_F(BrowseTest, PagerLabelStatesForFortyAndFortyOneItems) {
    Start();
    ShowResultTab({"a", "b"});
    server->SetShop(40, 40);
    ClickSeller(0);
    ASSERT_TRUE(ShopArea()->isVisible());
    const ASHOP_ITEM& sellers = Sellers().Sellers();
    auto* pages = Find<QComboBox>("ComboBox1");
    EXPECT_EQ(PagerLabels(), (std::vector<bool>{false, false, false, false}));
    EXPECT_EQ(PageList(), QStringList{"1"});
    EXPECT_EQ(sellers[0].Items[39].title, "Item 10139");
    EXPECT_TRUE(sellers[0].Items[40].title.empty());

    server->SetShop(41, 40);
    ClickSeller(1);
    EXPECT_EQ(PagerLabels(), (std::vector<bool>{false, false, true, true}));
    EXPECT_EQ(PageList(), (QStringList{"1", "2"}));
    EXPECT_EQ(pages->currentIndex(), 0);

    Click("bsSkinButtonLabel2"); // next
    EXPECT_EQ(server->Count("/aobao/tb_items.php"), 3);
    EXPECT_NE(LastTarget("/aobao/tb_items.php").find("&page_no=2&"), std::string::npos);
    EXPECT_EQ(sellers[1].PageNo, 2);
    EXPECT_EQ(PagerLabels(), (std::vector<bool>{true, true, false, false}));
    EXPECT_EQ(pages->currentIndex(), 1);

    // A failed page request from the pager: page number and pager stay, nothing opens.
    server->Fail("/aobao/tb_items.php");
    Click("bsSkinButtonLabel1"); // previous
    EXPECT_EQ(server->Count("/aobao/tb_items.php"), 4);
    EXPECT_EQ(sellers[1].PageNo, 2);
    EXPECT_EQ(PagerLabels(), (std::vector<bool>{true, true, false, false}));
    EXPECT_EQ(pages->currentIndex(), 1);
    EXPECT_TRUE(platform.opened.isEmpty());
    EXPECT_TRUE(ShopArea()->isVisible());

    // Choosing the page already shown asks for it again; "first" goes to page 1.
    server->Fail("/aobao/tb_items.php", false);
    QTest::keyClick(pages, Qt::Key_Up); // a user's choice of page 1 through the list
    EXPECT_EQ(server->Count("/aobao/tb_items.php"), 5);
    EXPECT_EQ(sellers[1].PageNo, 1);
    ChooseShopPage(0);
    EXPECT_EQ(server->Count("/aobao/tb_items.php"), 6);
    Click("bsSkinButtonLabel3"); // last
    EXPECT_EQ(sellers[1].PageNo, 2);
    Click("bsSkinButtonLabel4"); // first
    EXPECT_EQ(sellers[1].PageNo, 1);
    EXPECT_NE(LastTarget("/aobao/tb_items.php").find("&page_no=1&"), std::string::npos);
}

TEST_F(BrowseTest, ShopOnScreenStaysUsableWhenAnotherRequestComesBackEmptyOrFails) {
    Start();
    ShowResultTab({"a", "b"});
    server->SetShop(41, 40);
    ClickSeller(0);
    ASSERT_TRUE(ShopArea()->isVisible());
    auto* bar = Find<TMyScrollBar>("MyScrollBar1");
    ASSERT_TRUE(WaitUntil([&] { return bar->isEnabled(); }));

    // The shop has shrunk: the next page comes back without items.
    server->SetShop(41, 0);
    Click("bsSkinButtonLabel2");
    const SHOP_ITEM& shown = Sellers().Sellers()[0];
    EXPECT_EQ(server->Count("/aobao/tb_items.php"), 2);
    EXPECT_EQ(shown.PageNo, 1);
    EXPECT_EQ(shown.PageCount, 2);
    EXPECT_EQ(shown.Items[0].title, "Item 10100");
    EXPECT_EQ(PagerLabels(), (std::vector<bool>{false, false, true, true}));
    EXPECT_EQ(PageList(), (QStringList{"1", "2"}));

    // Another seller's shop fails: its shop link opens, and the shop on screen
    // keeps its bar and its own item links.
    server->Fail("/aobao/tb_items.php");
    ClickSeller(1);
    EXPECT_EQ(platform.opened, QStringList{"http://shop.example/b"});
    EXPECT_EQ(Sellers().Seller(), 0);
    ASSERT_TRUE(WaitUntil([&] { return bar->isEnabled(); }));
    ClickShopItem(3);
    EXPECT_EQ(platform.opened.last().toStdString(), CatalogueServer::ClickUrl(CatalogueServer::ItemId(1, 3)));
}

TEST_F(BrowseTest, EmptyShopShowsNoItemsAndNoPages) {
    Start();
    ShowResultTab({"a"});
    server->SetShop(120, 0); // a total but no items
    ClickSeller(0);
    EXPECT_TRUE(ShopArea()->isVisible());
    EXPECT_EQ(Sellers().Sellers()[0].PageCount, 0);
    EXPECT_EQ(PageList(), QStringList{});
    EXPECT_EQ(PagerLabels(), (std::vector<bool>{false, false, false, false}));
}

TEST_F(BrowseTest, ItemClickOpensTheConvertedLinkPairedByItemId) {
    Start();
    ShowResultTab({"a"});
    server->SetShop(45, 5);
    ClickSeller(0);
    TWebBrowser* shop = View("webShop");
    ASSERT_TRUE(WaitUntil([&] { return PageText(shop).contains("Item 10103"); }));

    // A real click on the fourth item's title in the page.
    ClickShopItem(3);
    ASSERT_TRUE(WaitUntil([&] { return !platform.opened.isEmpty(); }));
    EXPECT_EQ(platform.opened.last().toStdString(), CatalogueServer::ClickUrl(CatalogueServer::ItemId(1, 3)));
    EXPECT_EQ(server->Count("/aobao/tbk_items_convert.php"), 1);
    const std::string converted = LastTarget("/aobao/tbk_items_convert.php");
    EXPECT_NE(converted.find("&num_iids=10100,10101,10102,10103,10104,&"), std::string::npos) << converted;

    // The page's links are at hand now.
    EXPECT_TRUE(ClickShopItem(1));
    EXPECT_EQ(platform.opened.last().toStdString(), CatalogueServer::ClickUrl(CatalogueServer::ItemId(1, 1)));
    EXPECT_EQ(server->Count("/aobao/tbk_items_convert.php"), 1);

    // Another display mode: no request, the same items.
    const int shopRequests = server->Count("/aobao/tb_items.php");
    Find<QComboBox>("ComboBox2")->setCurrentIndex(1);
    ASSERT_TRUE(WaitUntil([&] { return PageText(shop).contains("_160x160.jpg"); }));
    EXPECT_EQ(server->Count("/aobao/tb_items.php"), shopRequests);

    // Page 2 converts its own ids; page 1's links are never used for it.
    Click("bsSkinButtonLabel2");
    ASSERT_TRUE(WaitUntil([&] { return PageText(shop).contains("Item 20103"); }));
    ClickShopItem(3);
    EXPECT_EQ(server->Count("/aobao/tbk_items_convert.php"), 2);
    EXPECT_EQ(platform.opened.last().toStdString(), CatalogueServer::ClickUrl(CatalogueServer::ItemId(2, 3)));

    // Positions past the page's items fall back to the shop link; others are only
    // cancelled. The page has no link to either: the view reports them as the
    // engine would.
    bool cancel = false;
    emit shop->BeforeNavigate2(QStringLiteral("http://velmora.local/30"), &cancel);
    EXPECT_EQ(platform.opened.last(), "http://shop.example/a");
    const int opened = platform.opened.size();
    cancel = false;
    emit shop->BeforeNavigate2(QStringLiteral("http://velmora.local/77"), &cancel);
    EXPECT_TRUE(cancel);
    EXPECT_EQ(platform.opened.size(), opened);
}

// A converted link that is no web address opens the seller's shop instead.
TEST_F(BrowseTest, UnusableConvertedLinkOpensTheShop) {
    Start();
    ShowResultTab({"a"});
    server->SetShop(3, 3);
    ClickSeller(0);
    ASSERT_TRUE(ShopArea()->isVisible());
    TWebBrowser* shop = View("webShop");
    ASSERT_TRUE(WaitUntil([&] { return PageText(shop).contains("Item 10102"); }));
    struct Case {
        const char* prefix;
        int item;
    } cases[] = {{"ftp://click.example/item/", 0}, {"javascript:alert(", 1}, {"", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefix);
        server->SetClickPrefix(c.prefix);
        // The page asked for again: its links are converted again.
        ReloadShopPage();
        // A real click on the item's title in the page.
        ClickShopItem(c.item);
        ASSERT_TRUE(WaitUntil([&] { return !platform.opened.isEmpty(); }));
        EXPECT_EQ(platform.opened.last(), "http://shop.example/a");
        platform.opened.clear();
    }
    EXPECT_EQ(server->Count("/aobao/tbk_items_convert.php"), 3);
}

TEST_F(BrowseTest, FailuresOpenTheShopLinkThroughThePlatform) {
    Start();
    ShowResultTab({"a"});
    server->Fail("/aobao/tb_items.php");
    ClickSeller(0);
    EXPECT_FALSE(ShopArea()->isVisible());
    EXPECT_EQ(platform.opened, QStringList{"http://shop.example/a"});

    server->Fail("/aobao/tb_items.php", false);
    server->SetShop(3, 3);
    ClickSeller(0);
    ASSERT_TRUE(ShopArea()->isVisible());
    server->Fail("/aobao/tbk_items_convert.php");
    EXPECT_TRUE(ClickShopItem(2));
    EXPECT_EQ(platform.opened, (QStringList{"http://shop.example/a", "http://shop.example/a"}));
}

// A shop request ended because the program is quitting (the window aborts its
// components when it closes) is no failure: nothing opens in the user's browser.
TEST_F(BrowseTest, ShopRequestCutShortByQuittingOpensNothing) {
    Start();
    ShowResultTab({"a", "b"});
    server->SetShop(3, 3);
    ASSERT_TRUE(CloseWhileTheShopHangs(0));
    server->HoldShops(false);
    // A click on the next seller that was still on its way: its request is cut
    // short before it starts. The window is gone from the screen, so the view
    // reports the click as the engine would.
    bool cancel = false;
    emit View("web2")->BeforeNavigate2(QStringLiteral("http://velmora.local/#01"), &cancel);
    EXPECT_TRUE(ShopArea()->isHidden());
    EXPECT_TRUE(platform.opened.isEmpty());
}

// Closing the window while a shop request hangs ends the request at once:
// the window still takes the close meanwhile, the click's handling returns
// without showing the shop, and nothing opens in the browser.
TEST_F(BrowseTest, ClosingTheWindowEndsAHangingShopRequest) {
    Start();
    ShowResultTab({"a"});
    server->SetShop(3, 3);
    const bool closedWhileHanging = CloseWhileTheShopHangs(0);
    const int answered = server->Answered("/aobao/tb_items.php"); // still held: none
    server->HoldShops(false);
    EXPECT_TRUE(closedWhileHanging);
    EXPECT_EQ(answered, 0) << "the request waited for its answer instead of ending";
    EXPECT_TRUE(ShopArea()->isHidden());
    EXPECT_TRUE(platform.opened.isEmpty());
}

// ---------------------------------------------------------------- published pages

TEST_F(BrowseTest, NotebookPagesLoadPublishedPagesOnce) {
    Start();
    auto* notebook = Find<QTabWidget>("bsSkinNotebook1");
    auto* bar = Find<TMyScrollBar>("ScrollBar3");
    notebook->setCurrentIndex(1);
    notebook->setCurrentIndex(2);
    ASSERT_TRUE(WaitUntil([&] { return server->Count("/aobao/III/pindao.html") == 1; }));
    // The completed document re-measures the channel page's bar.
    ASSERT_TRUE(WaitUntil([&] { return bar->isEnabled(); }));
    EXPECT_GT(bar->maximum(), View("web3")->ViewHeight());
    notebook->setCurrentIndex(1);
    notebook->setCurrentIndex(2);
    notebook->setCurrentIndex(3);
    ASSERT_TRUE(WaitUntil([&] { return server->Count("/aobao/III/huodong.html") == 1; }));
    notebook->setCurrentIndex(2);
    notebook->setCurrentIndex(3);
    Settle(300);
    EXPECT_EQ(server->Count("/aobao/III/pindao.html"), 1);
    EXPECT_EQ(server->Count("/aobao/III/huodong.html"), 1);

    // The first page hides the shop area and gives Enter back to the search.
    server->SetShop(3, 3);
    ClickSeller(0);
    ASSERT_TRUE(ShopArea()->isVisible());
    ASSERT_FALSE(Find("Button1")->isVisible());
    notebook->setCurrentIndex(0);
    EXPECT_FALSE(ShopArea()->isVisible());
    EXPECT_TRUE(Find("Button1")->isVisible());
}

} // namespace
