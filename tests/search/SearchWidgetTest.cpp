// The search workspace in the real window, offscreen, against a local search
// service: first search, equal searches, normalisation, failure, tabs, pages
// in the view and the pager. Every test acts as the shopper does: clicks,
// keys, the tab strip's menu.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <initializer_list>
#include <memory>
#include <string>
#include <thread>

#include "browse/CategoryTree.h"
#include "search/SearchWorkspace.h"
#include "search/TabKey.h"
#include "tests/search/SearchServer.h"
#include "tests/support/PictureDetour.h"
#include "tests/support/WindowFixture.h"
#include "ui/MyScrollBar.h"
#include "ui/web/WebBrowser.h"

namespace {

using Params = std::multimap<std::string, std::string>;

std::string Param(const Params& p, const std::string& key) {
    auto it = p.find(key);
    return it == p.end() ? "<absent>" : it->second;
}

class SearchWidget : public WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        OpenWindow(server.Base());
        ASSERT_TRUE(WaitForSearches(1));
        ASSERT_TRUE(WaitForCategories());
    }
    void TearDown() override {
        server.Release();
        WindowFixture::TearDown();
    }

    // Waits until the window has handled the answer of every search so far.
    bool WaitForSearches(size_t n) {
        return WaitUntil([&] { return server.SearchCount() >= n; }) && WaitIdle();
    }
    Params LastSearch() { return server.Searches().back(); }

    QTabBar* Strip() const { return Find<QTabBar>("bsSkinTabControl1"); }
    QComboBox* KeywordBox() const { return Find<QComboBox>("bsSkinComboBox1"); }
    QComboBox* DisplayModeBox() const { return Find<QComboBox>("bsSkinComboBox4"); }
    QComboBox* PageList() const { return Find<QComboBox>("ComboBoxPage"); }
    QPushButton* PagerButton(const char* name) const { return Find<QPushButton>(name); }
    QTreeWidget* Tree() const { return Find<QTreeWidget>("bsSkinTreeView1"); }

    QStringList Captions() const {
        QStringList c;
        for (int i = 0; i < Strip()->count(); ++i)
            c << Strip()->tabText(i);
        return c;
    }
    bool InSync() const { return Search().Tabs().size() == static_cast<size_t>(Strip()->count()); }

    // Waits until a script over the result page gives the expected number.
    bool WaitForScript(const QString& script, int expected) {
        return WaitUntil([&] { return RunJs(View("web"), script).toInt() == expected; });
    }

    // The window on screen and active, so that Enter reaches its shortcut.
    bool ShowActive() {
        form->show();
        form->activateWindow();
        return WaitUntil([&] { return form->isActiveWindow(); }, 5000);
    }

    // A right click on the strip at pos (the press, the release and the
    // context menu event that follows them), then a click on the entry of the
    // tab menu that opened. False when the menu did not open or stayed open.
    bool PickFromTabMenu(QPoint pos, const char* entry) {
        QTabBar* strip = Strip();
        QTest::mouseClick(strip, Qt::RightButton, {}, pos);
        QContextMenuEvent rightClick(QContextMenuEvent::Mouse, pos, strip->mapToGlobal(pos));
        QApplication::sendEvent(strip, &rightClick);
        auto* menu = Find<QMenu>("bsSkinPopupMenu3");
        auto* action = Find<QAction>(entry);
        if (!menu || !action || !WaitUntil([&] { return menu->isVisible(); }, 5000)) return false;
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
        return WaitUntil([&] { return !menu->isVisible(); }, 5000);
    }

    // A click on the close button of a tab, on whichever side the style puts it.
    bool ClickCloseButton(int index) {
        QWidget* button = Strip()->tabButton(index, QTabBar::RightSide);
        if (!button) button = Strip()->tabButton(index, QTabBar::LeftSide);
        if (!button) return false;
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        return true;
    }

    // A left click on a node of the category tree.
    void ClickNode(QTreeWidgetItem* node) {
        QTreeWidget* tree = Tree();
        tree->scrollToItem(node);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
    }

    // Opens the list of a combo box with Alt+Down, moves to the entry at row
    // with the arrow keys and takes it with Enter.
    bool PickEntry(QComboBox* box, int row) {
        QTest::keyClick(box, Qt::Key_Down, Qt::AltModifier);
        QAbstractItemView* list = box->view();
        if (!WaitUntil([&] { return list->isVisible(); }, 5000)) return false;
        for (int at = list->currentIndex().row(); at < row; ++at)
            QTest::keyClick(list, Qt::Key_Down);
        for (int at = list->currentIndex().row(); at > row; --at)
            QTest::keyClick(list, Qt::Key_Up);
        if (list->currentIndex().row() != row) return false;
        QTest::keyClick(list, Qt::Key_Return);
        return WaitUntil([&] { return !list->isVisible(); }, 5000);
    }

    // The shopper opens the seller list and clicks its first seller: that
    // seller's shop takes the place of the result page.
    bool OpenFirstShop() {
        ClickTab(Find<QTabWidget>("bsSkinNotebook1")->tabBar(), 1);
        TWebBrowser* sellers = View("web2");
        if (!WaitUntil(
                [&] { return RunJs(sellers, "document.querySelectorAll('div.item').length").toInt() > 0; }))
            return false;
        Settle(100); // drawn once, so the click lands on the page
        QWidget* shop = Find("Panel9");
        return ClickElement(sellers, "div.item", 0) && WaitUntil([&] { return shop->isVisible(); });
    }

    // Waits for the search worker to end without running the event loop: its
    // completion message is posted but not handled yet.
    static bool WaitForWorkerEnd() {
        for (int i = 0; i < 10000 && !g_searchIdle; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return g_searchIdle;
    }

    // With the pictures held back: the view shows `count` elements matching
    // `items`, and the bar measures that page before any picture arrives
    // (enabled over a page taller than the view, `tall`, disabled otherwise).
    void ExpectMeasuredBeforePictures(const char* view, const char* bar, const char* items, int count,
                                      bool tall, const std::string& what) {
        TWebBrowser* v = View(view);
        auto* b = Find<TMyScrollBar>(bar);
        ASSERT_TRUE(v && b);
        const QString counted = QStringLiteral("document.querySelectorAll('%1').length").arg(items);
        int shown = -1;
        ASSERT_TRUE(WaitUntil([&] { return (shown = RunJs(v, counted).toInt()) == count; }))
            << what << ": the view shows " << shown;
        EXPECT_TRUE(
            RunJs(v, "Array.prototype.some.call(document.images, function (i) { return !i.complete; })")
                .toBool())
            << what << ": its pictures should still be on their way";
        int height = 0;
        const bool measured = WaitUntil(
            [&] {
                height = RunJs(v, "document.body.scrollHeight").toInt();
                const int page = v->ViewHeight();
                return height > page ? b->isEnabled() && b->Max() == height && b->PageSize() == page
                                     : !b->isEnabled();
            },
            3000);
        EXPECT_EQ(height > v->ViewHeight(), tall) << what;
        EXPECT_TRUE(measured) << what << ": page " << height << " px in a view of " << v->ViewHeight()
                              << " px, bar " << (b->isEnabled() ? "enabled" : "disabled") << " to "
                              << b->Max() << " over " << b->PageSize();
    }

    // The pictures held so far come (as failures), and the page finishes
    // loading, as a page does before the user moves on; later ones are held.
    static void LetPicturesThrough(LocalServer& pictures, TWebBrowser* view) {
        pictures.Release();
        EXPECT_TRUE(WaitUntil([&] {
            return RunJs(view,
                         "document.readyState == 'complete' && "
                         "Array.prototype.every.call(document.images, function (i) { return i.complete; })")
                .toBool();
        }));
        pictures.Hold();
    }

    SearchServer server;
};

const QString NotFoundBox = "惜哉...|很抱歉，没有搜索到相关数据  ╮(╯▽╰)╭";

TEST_F(SearchWidget, FirstSearchAsksForTheStartupDefaults) {
    ASSERT_EQ(server.SearchCount(), 1u);
    const Params p = LastSearch();
    EXPECT_EQ(Param(p, "cid"), "0");
    EXPECT_EQ(Param(p, "page_no"), "1");
    EXPECT_EQ(Param(p, "keyword"), "");
    EXPECT_EQ(Param(p, "start_price"), "0");
    EXPECT_EQ(Param(p, "end_price"), "999999999");
    EXPECT_EQ(Param(p, "start_credit"), "5heart");
    EXPECT_EQ(Param(p, "end_credit"), "5goldencrown");
    EXPECT_EQ(Param(p, "sort"), "commissionVolume_desc");
    EXPECT_EQ(Param(p, "area"), "<absent>");
    EXPECT_EQ(Param(p, "guarantee"), "<absent>");
    EXPECT_EQ(Captions(), QStringList{"所有类目"});
    EXPECT_EQ(form->windowTitle(), "Velmora");
    EXPECT_EQ(Search().Tabs()[0]->PageCount, 2); // 100 results
    EXPECT_EQ(Search().Tabs()[0]->Key, TabKey("", "所有类目", "0", "999999999", 0, 4, 19, 0, false));
}

TEST_F(SearchWidget, EqualSearchShowsTheTabAndFetchesNothing) {
    SearchFor("abc");
    ASSERT_TRUE(WaitForSearches(2));
    EXPECT_EQ(Captions(), (QStringList{"所有类目", "abc"}));
    EXPECT_EQ(KeywordBox()->count(), 1);

    ClickTab(Strip(), 0); // the user picks the first tab
    EXPECT_EQ(KeywordBox()->currentText(), "");
    DisplayModeBox()->setCurrentIndex(1); // display mode is not part of the key
    SearchFor("abc");
    Settle(200);
    EXPECT_EQ(server.SearchCount(), 2u);
    EXPECT_EQ(Strip()->currentIndex(), 1);
    EXPECT_EQ(DisplayModeBox()->currentIndex(), 0); // the tab's own mode
    EXPECT_EQ(KeywordBox()->count(), 1);

    // The key parts join without separators: end credit 1 + region 10 is end
    // credit 11 + region 0.
    Find<QComboBox>("bsSkinComboBoxEx1")->setCurrentIndex(0);
    Find<QComboBox>("bsSkinComboBoxEx2")->setCurrentIndex(1);
    Find<QComboBox>("bsSkinComboBox3")->setCurrentIndex(10);
    SearchFor("k");
    ASSERT_TRUE(WaitForSearches(3));
    Find<QComboBox>("bsSkinComboBoxEx2")->setCurrentIndex(11);
    Find<QComboBox>("bsSkinComboBox3")->setCurrentIndex(0);
    SearchFor("k");
    Settle(200);
    EXPECT_EQ(server.SearchCount(), 3u);
    EXPECT_EQ(Strip()->currentIndex(), 2);
    EXPECT_TRUE(InSync());
}

TEST_F(SearchWidget, NormalisesTheFilterBar) {
    Find<QSpinBox>("bsSkinSpinEdit1")->setValue(500);
    Find<QSpinBox>("bsSkinSpinEdit2")->setValue(100);
    Find<QComboBox>("bsSkinComboBoxEx1")->setCurrentIndex(14);
    Find<QComboBox>("bsSkinComboBoxEx2")->setCurrentIndex(0);
    Find<QComboBox>("bsSkinComboBox3")->setCurrentIndex(3);
    Find<QCheckBox>("bsSkinCheckRadioBox1")->setChecked(true);
    SearchFor("  abc ");
    ASSERT_TRUE(WaitForSearches(2));
    const Params p = LastSearch();
    EXPECT_EQ(Param(p, "keyword"), "abc");
    EXPECT_EQ(Param(p, "start_price"), "100");
    EXPECT_EQ(Param(p, "end_price"), "500");
    EXPECT_EQ(Param(p, "start_credit"), "1heart");
    EXPECT_EQ(Param(p, "end_credit"), "5crown");
    EXPECT_EQ(Param(p, "area"), "香港,澳门,台湾");
    EXPECT_EQ(Param(p, "guarantee"), "true");
    EXPECT_EQ(KeywordBox()->currentText(), "abc");
    EXPECT_EQ(KeywordBox()->itemText(0), "abc");
    EXPECT_EQ(Find<QSpinBox>("bsSkinSpinEdit1")->value(), 100);
    EXPECT_EQ(Find<QComboBox>("bsSkinComboBoxEx2")->currentIndex(), 14);
    EXPECT_EQ(Search().Tabs()[1]->Key, TabKey("abc", "所有类目", "100", "500", 0, 0, 14, 3, true));
}

TEST_F(SearchWidget, EnterSearchesWhileButton1IsShown) {
    ASSERT_TRUE(ShowActive());
    QComboBox* keyword = KeywordBox();
    keyword->setFocus();
    keyword->setEditText("enter");
    QTest::keyClick(keyword, Qt::Key_Return);
    ASSERT_TRUE(WaitForSearches(2));
    EXPECT_EQ(Param(LastSearch(), "keyword"), "enter");
    ASSERT_TRUE(OpenFirstShop()); // the seller shop is shown
    keyword->setFocus();
    keyword->setEditText("shop");
    QTest::keyClick(keyword, Qt::Key_Return);
    Settle(150);
    EXPECT_EQ(server.SearchCount(), 2u);
    // Back on the category page the shop goes, and Enter searches again.
    ClickTab(Find<QTabWidget>("bsSkinNotebook1")->tabBar(), 0);
    keyword->setFocus();
    QTest::keyClick(keyword, Qt::Key_Return);
    ASSERT_TRUE(WaitForSearches(3));
    EXPECT_EQ(Param(LastSearch(), "keyword"), "shop");
}

TEST_F(SearchWidget, BusyStateAndFailureBox) {
    ASSERT_TRUE(ShowActive()); // Enter acts in the active window only
    server.Hold();
    SearchFor("abc");
    ASSERT_TRUE(WaitUntil([&] { return server.SearchCount() == 2; }));
    ASSERT_TRUE(WaitUntil([&] { return form->windowTitle() == "正在搜索商品，请稍后......"; }));
    for (const char* name :
         {"bsSkinComboBox1", "bsSkinComboBox3", "bsSkinSpinEdit1", "bsSkinSpinEdit2", "bsSkinLinkImage1",
          "bsSkinComboBoxEx1", "bsSkinComboBoxEx2", "bsSkinComboBoxEx3", "bsSkinCheckRadioBox1",
          "ComboBoxPage", "bsSkinComboBox4", "IndexBut", "BackBut", "NextBut", "TailBut"})
        EXPECT_FALSE(Find(name)->isEnabled()) << name;
    EXPECT_TRUE(Strip()->isEnabled());
    // Enter and the search picture do nothing while a search runs.
    KeywordBox()->setEditText("other");
    Click("bsSkinLinkImage1");
    QTest::keyClick(form.get(), Qt::Key_Return);
    Settle(100);
    EXPECT_EQ(server.SearchCount(), 2u);

    QString text, title;
    int buttons = -1;
    bool modal = false;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    boxes->onShown = [&](QMessageBox* box) -> QAbstractButton* {
        text = box->text();
        title = box->windowTitle();
        buttons = box->buttons().size();
        modal = box->isModal();
        icon = box->icon();
        return box->button(QMessageBox::Ok);
    };
    server.Fail(true);
    server.Release();
    // Nor once the worker has ended but its message is not handled yet: Enter
    // comes before the window gets to the answer.
    ASSERT_TRUE(WaitForWorkerEnd());
    ASSERT_TRUE(Search().RequestRunning()) << "the answer was handled already";
    QTest::keyClick(form.get(), Qt::Key_Return);
    Settle(100);
    EXPECT_EQ(server.SearchCount(), 2u);

    ASSERT_TRUE(WaitUntil([&] { return !text.isEmpty() && g_searchIdle; }));
    EXPECT_EQ(text, "很抱歉，没有搜索到相关数据  ╮(╯▽╰)╭");
    EXPECT_EQ(title, "惜哉...");
    EXPECT_EQ(buttons, 1);
    EXPECT_TRUE(modal);
    EXPECT_EQ(icon, QMessageBox::Question);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(form->windowTitle(), "Brindlemart");
    EXPECT_EQ(Captions(), QStringList{"所有类目"});
    EXPECT_TRUE(KeywordBox()->isEnabled());

    // Idle again, the same Enter searches: the presses above did reach the
    // window. The box took the focus with it; the user comes back first.
    server.Fail(false);
    ASSERT_TRUE(ShowActive());
    QTest::keyClick(form.get(), Qt::Key_Return);
    ASSERT_TRUE(WaitForSearches(3));
    EXPECT_EQ(Param(LastSearch(), "keyword"), "other");
}

TEST_F(SearchWidget, TabsCaptionsAndCloseRules) {
    QTabBar* strip = Strip();
    // The only tab never closes: close button, menu, double click.
    ASSERT_TRUE(ClickCloseButton(0));
    ASSERT_TRUE(PickFromTabMenu(strip->tabRect(0).center(), "MenuItem1"));
    QTest::mouseDClick(strip, Qt::LeftButton, {}, strip->tabRect(0).center());
    EXPECT_EQ(strip->count(), 1);

    // Same keyword, other category: two tabs with the same caption.
    SearchFor("abc");
    ASSERT_TRUE(WaitForSearches(2));
    QTreeWidgetItem* women = Tree()->topLevelItem(1);
    ASSERT_NE(women, nullptr);
    ClickNode(women); // starts a search
    ASSERT_TRUE(WaitForSearches(3));
    EXPECT_EQ(Param(LastSearch(), "cid"), "16");
    EXPECT_EQ(Captions(), (QStringList{"所有类目", "abc", "abc"}));
    EXPECT_EQ(strip->currentIndex(), 2);

    // Menu over the empty part of the strip: it is bound to no tab (the menu
    // and the double click above were on the first), so both items do nothing.
    const QPoint empty(strip->width() - 2, 2);
    ASSERT_EQ(strip->tabAt(empty), -1);
    ASSERT_TRUE(PickFromTabMenu(empty, "N6"));
    EXPECT_EQ(strip->currentIndex(), 2);
    ASSERT_TRUE(PickFromTabMenu(empty, "MenuItem1"));
    EXPECT_EQ(strip->count(), 3);

    // Closing the first of three while the third is current shows the second,
    // which becomes the first.
    TAB* second = Search().Tabs()[1].get();
    ASSERT_TRUE(ClickCloseButton(0));
    EXPECT_EQ(Captions(), (QStringList{"abc", "abc"}));
    EXPECT_EQ(strip->currentIndex(), 0);
    EXPECT_EQ(Search().Tabs()[0].get(), second);
    EXPECT_EQ(Tree()->currentItem(), Tree()->topLevelItem(0));

    // "激活" on a tab, then a double click closes it.
    ASSERT_TRUE(PickFromTabMenu(strip->tabRect(1).center(), "N6"));
    EXPECT_EQ(strip->currentIndex(), 1);
    EXPECT_EQ(Tree()->currentItem(), women);
    QTest::mouseDClick(strip, Qt::LeftButton, {}, strip->tabRect(1).center());
    EXPECT_EQ(strip->count(), 1);
    EXPECT_EQ(Search().Tabs()[0].get(), second);
    EXPECT_TRUE(InSync());
    EXPECT_EQ(server.SearchCount(), 3u);

    // An ampersand in the keyword is shown, not taken as a tab shortcut.
    SearchFor("M&M");
    ASSERT_TRUE(WaitForSearches(4));
    EXPECT_EQ(Search().Tabs()[1]->Keyword, "M&M");
    EXPECT_TRUE(QKeySequence::mnemonic(strip->tabText(1)).isEmpty());
    EXPECT_EQ(strip->tabText(1).replace("&&", "&"), "M&M");
    EXPECT_EQ(PageList()->maxVisibleItems(), 12);
}

TEST_F(SearchWidget, PagesInTheViewAreInertAndFollowTheDisplayMode) {
    server.SetResults(45, 2);
    server.SetFirstTitle("<img src=x onerror=\"document.title='pwned'\">好<span class=H>物</span>"
                         "<script>document.title='pwned2'</script>");
    SearchFor("inject");
    ASSERT_TRUE(WaitForSearches(2));
    ASSERT_TRUE(WaitForScript("document.querySelectorAll('div.li').length", 2));
    Settle(300); // an image error handler would have run by now
    const QString state =
        RunJs(View("web"), "document.title + '|' + document.querySelectorAll('span.H').length + "
                           "'|' + document.querySelectorAll('img[onerror]').length + '|' + "
                           "document.querySelectorAll('div.li').length")
            .toString();
    EXPECT_EQ(state, "|1|0|2");
    EXPECT_EQ(Search().Tabs()[1]->PageCount, 1); // 45 results

    // The list mode for this tab only, picked with the keyboard.
    QTest::keyClick(DisplayModeBox(), Qt::Key_Down);
    ASSERT_EQ(DisplayModeBox()->currentIndex(), 1);
    ASSERT_TRUE(WaitForScript("document.querySelectorAll('div.div_credit').length", 2));
    EXPECT_EQ(Search().Tabs()[1]->DisplayMode, 1);
    EXPECT_EQ(Search().Tabs()[0]->DisplayMode, 0);
    ClickTab(Strip(), 0);
    EXPECT_EQ(DisplayModeBox()->currentIndex(), 0);
    EXPECT_EQ(server.SearchCount(), 2u);
}

// The pager follows the tab shown: a tab at a page of a page count, shown
// again, sets the buttons and the page list.
TEST_F(SearchWidget, PagerStates) {
    struct Case {
        int count, page;
        bool back, forward;
        int entries, selected;
    };
    const Case cases[] = {
        {0, 1, false, false, 0, -1},   {1, 1, false, false, 1, 0}, {5, 1, false, true, 5, 0},
        {5, 5, true, false, 5, 4},     {5, 3, true, true, 5, 2},   {5, 6, true, true, 5, -1},
        {99, 99, true, false, 99, 98},
    };
    SearchFor("other"); // a second tab to go to and come back from
    ASSERT_TRUE(WaitForSearches(2));
    TAB& tab = *Search().Tabs()[0];
    for (const Case& c : cases) {
        tab.PageCount = c.count;
        tab.PageNo = c.page;
        ClickTab(Strip(), 1);
        ClickTab(Strip(), 0);
        const std::string at = std::to_string(c.page) + " of " + std::to_string(c.count);
        ASSERT_EQ(Strip()->currentIndex(), 0) << at;
        EXPECT_EQ(PagerButton("IndexBut")->isEnabled(), c.back) << at;
        EXPECT_EQ(PagerButton("BackBut")->isEnabled(), c.back) << at;
        EXPECT_EQ(PagerButton("NextBut")->isEnabled(), c.forward) << at;
        EXPECT_EQ(PagerButton("TailBut")->isEnabled(), c.forward) << at;
        EXPECT_EQ(PageList()->count(), c.entries) << at;
        EXPECT_EQ(PageList()->currentIndex(), c.selected) << at;
    }
}

TEST_F(SearchWidget, PagingMovesTheCurrentTab) {
    server.SetResults(10000, 40);
    SearchFor("many");
    ASSERT_TRUE(WaitForSearches(2));
    TAB& tab = *Search().Tabs()[1];
    EXPECT_EQ(tab.PageCount, 99);
    EXPECT_EQ(PageList()->count(), 99);

    Click("TailBut");
    ASSERT_TRUE(WaitForSearches(3));
    EXPECT_EQ(Param(LastSearch(), "page_no"), "99");
    EXPECT_EQ(tab.PageNo, 99);
    Click("IndexBut");
    ASSERT_TRUE(WaitForSearches(4));
    EXPECT_EQ(Param(LastSearch(), "page_no"), "1");

    // The answer now reports fewer pages than the page shown: page 6 of 5.
    server.SetResults(200, 40);
    ASSERT_TRUE(PickEntry(PageList(), 5));
    ASSERT_TRUE(WaitForSearches(5));
    EXPECT_EQ(tab.PageNo, 6);
    EXPECT_EQ(tab.PageCount, 5);
    EXPECT_TRUE(PagerButton("IndexBut")->isEnabled() && PagerButton("BackBut")->isEnabled() &&
                PagerButton("NextBut")->isEnabled() && PagerButton("TailBut")->isEnabled());
    EXPECT_EQ(PageList()->currentIndex(), -1);
    Click("NextBut");
    ASSERT_TRUE(WaitForSearches(6));
    EXPECT_EQ(Param(LastSearch(), "page_no"), "7");
    Click("TailBut");
    ASSERT_TRUE(WaitForSearches(7));
    EXPECT_EQ(Param(LastSearch(), "page_no"), "5");
    Click("BackBut");
    ASSERT_TRUE(WaitForSearches(8));
    Click("BackBut");
    ASSERT_TRUE(WaitForSearches(9));
    EXPECT_EQ(tab.PageNo, 3);

    // A failed request for page 4 (下页 on page 3): the page asked for stays
    // 4, so choosing 4 starts nothing, and choosing 3 asks for page 3. The tab
    // keeps its page. The fixture answers the failure box.
    server.Fail(true);
    Click("NextBut");
    ASSERT_TRUE(WaitForSearches(10));
    server.Fail(false);
    EXPECT_EQ(Param(LastSearch(), "page_no"), "4");
    EXPECT_EQ(tab.PageNo, 3);
    EXPECT_TRUE(PageList()->isEnabled());
    EXPECT_FALSE(PagerButton("NextBut")->isEnabled());
    EXPECT_EQ(PageList()->currentIndex(), 2);
    ASSERT_TRUE(PickEntry(PageList(), 3));
    Settle(150);
    EXPECT_EQ(server.SearchCount(), 10u);
    ASSERT_TRUE(PickEntry(PageList(), 2));
    ASSERT_TRUE(WaitForSearches(11));
    EXPECT_EQ(Param(LastSearch(), "page_no"), "3");

    // A page change keeps caption, display mode and stored filters; the key
    // follows the filter bar, so a later search with those conditions finds it.
    KeywordBox()->setEditText("changed");
    Click("NextBut");
    ASSERT_TRUE(WaitForSearches(12));
    EXPECT_EQ(Captions().at(1), "many");
    EXPECT_EQ(tab.Keyword, "many");
    EXPECT_EQ(KeywordBox()->currentText(), "many"); // restored by ShowTab
    EXPECT_EQ(tab.Key, TabKey("changed", "所有类目", "0", "999999999", 0, 4, 19, 0, false));
    SearchFor("changed");
    Settle(150);
    EXPECT_EQ(server.SearchCount(), 12u);
    EXPECT_EQ(Strip()->currentIndex(), 1);
}

// The tab strip stays usable while a request runs: showing another tab must
// neither offer the pager (a second request on the one search component) nor
// relabel the page being fetched.
TEST_F(SearchWidget, TabSwitchWhileARequestRuns) {
    auto pagerOff = [&] {
        return !PagerButton("IndexBut")->isEnabled() && !PagerButton("BackBut")->isEnabled() &&
               !PagerButton("NextBut")->isEnabled() && !PagerButton("TailBut")->isEnabled();
    };
    server.SetResults(200, 40); // 5 pages
    SearchFor("abc");
    ASSERT_TRUE(WaitForSearches(2));
    Click("NextBut");
    ASSERT_TRUE(WaitForSearches(3));
    ASSERT_EQ(Search().Tabs()[1]->PageNo, 2);

    // Page 3 of "abc" is asked for; meanwhile the first tab (page 1 of 2) is shown.
    server.Hold();
    Click("NextBut");
    ASSERT_TRUE(WaitUntil([&] { return server.SearchCount() == 4; }));
    ClickTab(Strip(), 0);
    EXPECT_EQ(PageList()->count(), 2);
    EXPECT_TRUE(pagerOff());
    server.Release();
    ASSERT_TRUE(WaitForSearches(4));
    EXPECT_EQ(Param(LastSearch(), "page_no"), "3");
    // The fetched page lands in the tab now current, as page 3.
    EXPECT_EQ(Search().Tabs()[0]->PageNo, 3);
    EXPECT_EQ(Search().Tabs()[0]->PageCount, 5);
    EXPECT_EQ(PageList()->currentIndex(), 2);
    EXPECT_TRUE(PagerButton("NextBut")->isEnabled() && PagerButton("BackBut")->isEnabled());

    // A new search (page 1) while the "abc" tab at page 2 is shown.
    server.Hold();
    SearchFor("new");
    ASSERT_TRUE(WaitUntil([&] { return server.SearchCount() == 5; }));
    ClickTab(Strip(), 1);
    EXPECT_TRUE(pagerOff());
    server.Release();
    ASSERT_TRUE(WaitForSearches(5));
    ASSERT_EQ(Search().Tabs().size(), 3u);
    EXPECT_EQ(Search().Tabs()[2]->PageNo, 1);
    EXPECT_EQ(Search().Tabs()[1]->PageNo, 2);
    EXPECT_EQ(PageList()->currentIndex(), 0);
    EXPECT_EQ(server.SearchCount(), 5u);
    EXPECT_TRUE(InSync());
}

TEST_F(SearchWidget, EmptyOrOddAnswersAndForgottenNodes) {
    // A total that is no number: the items are shown, on no numbered page.
    server.SetResults(0, 3, "lots");
    SearchFor("odd");
    ASSERT_TRUE(WaitForSearches(2));
    EXPECT_EQ(Search().Tabs()[1]->PageCount, 0);
    EXPECT_EQ(Search().Tabs()[1]->Items[2].title, "Item 1-2");
    EXPECT_EQ(PageList()->count(), 0);

    // A tab whose node goes away holds the node's parent instead. The tree
    // removes only placeholders, which no click can choose, so the tab is
    // handed the node, and the tree announces its removal as it does before
    // deleting a placeholder.
    QTreeWidgetItem* root = Tree()->topLevelItem(0);
    auto* child = new QTreeWidgetItem(root);
    Search().Tabs()[1]->Node = child;
    emit Categories().NodeRemoving(child);
    delete child;
    EXPECT_EQ(Search().Tabs()[1]->Node, root);
    ClickTab(Strip(), 0);
    ClickTab(Strip(), 1);
    EXPECT_EQ(Tree()->currentItem(), root);
}

// A successful answer without a single item is a search that found nothing:
// the shopper gets the message box, no tab opens, and a page change that comes
// back empty leaves the tab on the page it showed.
TEST_F(SearchWidget, AnAnswerWithoutItemsShowsTheBoxAndKeepsTheTabs) {
    server.SetResults(0, 0);
    SearchFor("nothing");
    ASSERT_TRUE(WaitUntil([&] { return !boxes->seen.isEmpty(); }));
    ASSERT_TRUE(WaitForSearches(2));
    EXPECT_EQ(boxes->seen, QStringList{NotFoundBox});
    EXPECT_EQ(Captions(), QStringList{"所有类目"});
    EXPECT_EQ(Strip()->currentIndex(), 0);
    EXPECT_TRUE(InSync());

    server.SetResults(200, 40); // 5 pages
    SearchFor("abc");
    ASSERT_TRUE(WaitForSearches(3));
    Click("NextBut");
    ASSERT_TRUE(WaitForSearches(4));
    TAB& tab = *Search().Tabs()[1];
    ASSERT_EQ(tab.PageNo, 2);
    ASSERT_TRUE(WaitForScript("document.querySelectorAll('div.li').length", 40));

    // The shop has shrunk meanwhile: page 3 comes back empty.
    server.SetResults(200, 0);
    Click("NextBut");
    ASSERT_TRUE(WaitUntil([&] { return boxes->seen.size() == 2; }));
    ASSERT_TRUE(WaitForSearches(5));
    EXPECT_EQ(Param(LastSearch(), "page_no"), "3");
    EXPECT_EQ(boxes->seen.last(), NotFoundBox);
    EXPECT_EQ(tab.PageNo, 2);
    EXPECT_EQ(tab.PageCount, 5);
    EXPECT_EQ(tab.Items[0].title, "Item 2-0");
    EXPECT_EQ(PageList()->currentIndex(), 1);
    EXPECT_EQ(Captions(), (QStringList{"所有类目", "abc"}));
    EXPECT_TRUE(WaitForScript("document.querySelectorAll('div.li').length", 40)) << "page 2 still shown";
    EXPECT_TRUE(InSync());
}

// The sort list searches when the user picks another entry, not when the entry
// shown is picked again, and not when showing a tab restores it.
TEST_F(SearchWidget, SortListSearchesOnlyForAnotherEntry) {
    form->show();
    auto* sort = Find<QComboBox>("bsSkinComboBoxEx3");
    auto pickShownEntry = [&] {
        sort->showPopup();
        ASSERT_TRUE(WaitUntil([&] { return sort->view()->isVisible(); }, 5000));
        QTest::keyClick(sort->view(), Qt::Key_Return);
        ASSERT_TRUE(WaitUntil([&] { return !sort->view()->isVisible(); }, 5000));
    };
    // A keyword typed but not searched yet; the entry shown is picked again.
    KeywordBox()->setEditText("shoes");
    pickShownEntry();
    Settle(200);
    EXPECT_EQ(server.SearchCount(), 1u);
    EXPECT_EQ(sort->currentIndex(), 0);

    QTest::keyClick(sort, Qt::Key_Down); // the next entry: price, low to high
    ASSERT_TRUE(WaitForSearches(2));
    EXPECT_EQ(Param(LastSearch(), "sort"), "price_asc");
    EXPECT_EQ(Param(LastSearch(), "keyword"), "shoes");
    EXPECT_EQ(Captions(), (QStringList{"所有类目", "shoes"}));

    KeywordBox()->setEditText("boots");
    pickShownEntry();
    Settle(200);
    EXPECT_EQ(server.SearchCount(), 2u);

    // Showing the first tab puts its own entry back without a search.
    ClickTab(Strip(), 0);
    EXPECT_EQ(sort->currentIndex(), 0);
    Settle(200);
    EXPECT_EQ(server.SearchCount(), 2u);
}

// A click on an item's picture opens the item's link, on a page with a single
// item as on one with several, in both display modes.
TEST_F(SearchWidget, PictureClickOpensTheItemLink) {
    form->show();
    struct Case {
        int items;
        int picture;
    };
    const Case cases[] = {{1, 0}, {3, 2}};
    size_t searches = server.SearchCount();
    for (const Case& c : cases) {
        server.SetResults(c.items, c.items);
        SearchFor(QString("pictures%1").arg(c.items));
        ASSERT_TRUE(WaitForSearches(++searches));
        ASSERT_EQ(Search().Tabs().back()->Items[c.items - 1].title, "Item 1-" + std::to_string(c.items - 1));
        // Big pictures first, then the list, each picked with the keyboard.
        for (const Qt::Key key : {Qt::Key_Up, Qt::Key_Down}) {
            QTest::keyClick(DisplayModeBox(), key);
            const bool list = DisplayModeBox()->currentIndex() == 1;
            SCOPED_TRACE(std::to_string(c.items) + (list ? " items, list" : " items, big pictures"));
            ASSERT_TRUE(WaitForScript("document.querySelectorAll('div.div_pic').length", c.items));
            ASSERT_TRUE(
                WaitForScript("document.querySelectorAll('div.div_credit').length", list ? c.items : 0));
            const QString link = QString("http://click.example/1-%1").arg(c.picture);
            const int before = platform.opened.count(link);
            Settle(100); // drawn once, so the click lands on the page
            ASSERT_TRUE(ClickElement(View("web"), "div.div_pic", c.picture));
            EXPECT_TRUE(WaitUntil([&] { return platform.opened.count(link) == before + 1; }, 5000));
        }
    }
    EXPECT_EQ(server.SearchCount(), 3u);
}

// The first search does not wait for the category tree: it asks for the
// start-up defaults while the category answer is still outstanding, and its
// result page is shown before that answer comes.
TEST_F(SearchWidget, FirstSearchRunsBesideTheCategoryRequest) {
    form.reset();
    const size_t before = server.SearchCount();
    server.HoldCategories();
    const int categoriesBefore = server.CategoryAnswers();
    OpenWindow(server.Base());
    ASSERT_TRUE(WaitForTabs(1, 8000));
    ASSERT_TRUE(WaitForScript("document.querySelectorAll('div.li').length", 40));
    EXPECT_EQ(server.CategoryAnswers(), categoriesBefore);
    ASSERT_EQ(server.SearchCount(), before + 1);
    const Params p = LastSearch();
    EXPECT_EQ(Param(p, "cid"), "0");
    EXPECT_EQ(Param(p, "start_credit"), "5heart");
    EXPECT_EQ(Param(p, "end_credit"), "5goldencrown");
    EXPECT_EQ(Param(p, "sort"), "commissionVolume_desc");
    EXPECT_EQ(Tree()->topLevelItemCount(), 1);

    // The categories come in later, beneath "所有类目", which stays selected.
    server.ReleaseCategories();
    ASSERT_TRUE(WaitForCategories());
    ASSERT_EQ(Tree()->topLevelItemCount(), 2);
    EXPECT_EQ(Tree()->topLevelItem(1)->text(0), "女装/女士精品");
    EXPECT_EQ(Tree()->currentItem(), Tree()->topLevelItem(0));
    Settle(100);
    EXPECT_EQ(server.SearchCount(), before + 1);
}

} // namespace

// Pictures from a host that has not answered: each view's bar measures the
// new page as soon as it is written, a long page after a short one and a
// short one after a long, without waiting for the pictures.
TEST_F(SearchWidget, BarsMeasureANewPageBeforeItsPictures) {
    LocalServer pictures([](const httplib::Request&, httplib::Response& res) { res.status = 404; });
    pictures.Hold();
    const PictureDetour detour(pictures.Base());
    form->show();
    const struct {
        int count;
        bool tall;
    } steps[] = {{1, false}, {40, true}, {1, false}}; // after the start page's 40 items

    size_t searches = 1;
    for (const auto& step : steps) {
        server.SetResults(100, step.count);
        SearchFor(QStringLiteral("results %1 %2").arg(step.count).arg(searches));
        ASSERT_TRUE(WaitForSearches(++searches));
        ExpectMeasuredBeforePictures("web", "ScrollBar", "div.div_pic", step.count, step.tall,
                                     "result page of " + std::to_string(step.count));
        LetPicturesThrough(pictures, View("web"));
    }

    ClickTab(Find<QTabWidget>("bsSkinNotebook1")->tabBar(), 1);
    server.SetResults(100, 40);
    for (const auto& step : steps) {
        server.SetSellers(step.count);
        SearchFor(QStringLiteral("sellers %1 %2").arg(step.count).arg(searches));
        ASSERT_TRUE(WaitForSearches(++searches));
        ExpectMeasuredBeforePictures("web2", "ScrollBar2", "div.item", step.count, step.tall,
                                     "seller list of " + std::to_string(step.count));
        LetPicturesThrough(pictures, View("web2"));
    }

    server.SetSellers(3);
    SearchFor(QStringLiteral("three sellers"));
    ASSERT_TRUE(WaitForSearches(++searches));
    ASSERT_TRUE(WaitUntil(
        [&] { return RunJs(View("web2"), "document.querySelectorAll('div.item').length").toInt() == 3; }));
    int seller = 0;
    for (const auto& step : steps) {
        server.SetShopItems(step.count);
        ASSERT_TRUE(ClickElement(View("web2"), "div.item", seller++));
        ExpectMeasuredBeforePictures("webShop", "MyScrollBar1", "div.div_pic", step.count, step.tall,
                                     "shop of " + std::to_string(step.count));
        LetPicturesThrough(pictures, View("webShop"));
    }
}

// While the next result page is written into a page out of sight, the page
// on screen stays where the shopper scrolled it; the new one starts at its top.
TEST_F(SearchWidget, ThePageShownStaysPutWhileTheNextIsWritten) {
    LocalServer pictures([](const httplib::Request&, httplib::Response& res) { res.status = 404; });
    pictures.Hold();
    const PictureDetour detour(pictures.Base());
    form->show();
    auto* bar = Find<TMyScrollBar>("ScrollBar");
    TWebBrowser* web = View("web");
    ASSERT_TRUE(WaitUntil([&] { return bar->isEnabled(); })) << "the start page of 40 items is measured";
    for (int i = 0; i < 3; ++i)
        bar->ScrollDown();
    ASSERT_TRUE(WaitUntil([&] { return RunJs(web, "window.scrollY").toInt() == 240; }));
    QWebEnginePage* old = web->View()->page();

    SearchFor(QStringLiteral("next"));
    ASSERT_TRUE(WaitForSearches(2));
    ASSERT_TRUE(WaitUntil([&] { return web->View()->page() != old; })) << "the new page is shown";
    ASSERT_TRUE(WaitUntil([&] { return bar->isEnabled(); }));
    EXPECT_EQ(RunJs(old, "window.scrollY").toInt(), 240) << "the page left was scrolled";
    EXPECT_EQ(RunJs(web, "window.scrollY").toInt(), 0);
    EXPECT_EQ(bar->Position(), 0);
}
