// The main window against the reference proxy: layout, start-up order and
// server switch, placement, window menu, messages and the input filter.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWheelEvent>

#include <httplib.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>

#include <unistd.h>

#include "browse/SellerPanel.h"
#include "service/Request.h"
#include "tests/support/LocalServer.h"
#include "tests/support/WindowFixture.h"
#include "ui/Messages.h"
#include "ui/MyScrollBar.h"
#include "ui/PictureButton.h"
#include "ui/Pictures.h"
#include "ui/Skin.h"
#include "ui/web/WebBrowser.h"

namespace {

// This is the request line the proxy records for the software-information query. The start-up
// order check requires it first, and a working primary must see it exactly once.
const std::string OkRequest = "GET /aobao/III/ok.php?pid=mm_24680135_0_0";

// A loopback server that answers every request with 500 and records it.
class FailingServer : public LocalServer {
public:
    // Every request gets status 500, and Targets() later lists what reached this server. It serves
    // as a primary server that never answers usefully.
    FailingServer()
        : LocalServer([](const httplib::Request&, httplib::Response& res) { res.status = 500; }) {}
};

// The helpers work on the proxy's request log for this test: ExpectStartUpOrder checks the
// relative positions of lines, and WaitForStartUp blocks until start-up has settled.
class WindowTest : public WindowFixture {
protected:
    void SetUp() override {
        Proxy(); // before the fixture marks where this test's requests begin
        WindowFixture::SetUp();
    }
    static bool Has(const std::vector<std::string>& lines, const std::string& prefix) {
        return FindLine(lines, prefix) >= 0;
    }
    // Software information first, the category root (step 6) before the
    // first search it starts; the counter page (step 9) loads once that
    // search has ended.
    static void ExpectStartUpOrder(const std::vector<std::string>& r) {
        ASSERT_FALSE(r.empty());
        EXPECT_EQ(r[0], OkRequest);
        // These are indices into r, and a missing line gives a negative one (see Has). Example: ok
        // at 0, categories at 2, search at 4, counter at 7 pass 2>0, 4>2, 7>4. A missing category
        // line fails cats > 0, and index 0 is taken by ok.php anyway.
        const long cats = FindLine(r, "GET /aobao/tb_itemcats.php"),
                   search = FindLine(r, "GET /aobao/tbk_items.php"),
                   count = FindLine(r, "GET /aobao/III/count.html");
        EXPECT_GT(cats, 0);
        EXPECT_GT(search, cats);
        EXPECT_GT(count, search);
    }
    // The start-up has settled: the counter page was asked for and the first
    // search is over.
    void WaitForStartUp() {
        // All three conditions must hold at the same poll. A failed ASSERT here returns only from
        // this helper, not from the calling test.
        ASSERT_TRUE(WaitUntil([&] {
            const auto r = ProxyRequests();
            return Has(r, "GET /aobao/III/count.html") && Has(r, "GET /aobao/tbk_items.php") && SearchIdle();
        }));
    }
};

} // namespace

// Checks every named control's class, place, text, enabled state and visibility right after
// construction. Then it checks the window size, notebook pages, list contents, limits, icons,
// scroll-bar bindings and menus.
TEST_F(WindowTest, LayoutHoldsEveryControlAsPlaced) {
    OpenWindow();
    const TForm1& f = *form;
    struct Row {
        const char* name;
        const char* type;
        QRect place; // null: not checked
        QString text;
        bool enabled;
        bool shown; // visible to the window
    };
    const QRect any;
    // The first search of the run started inside the constructor and holds the
    // filter bar disabled until its answer is handled.
    ASSERT_FALSE(SearchIdle());
    // The filter-bar controls are expected with enabled == busy, that is disabled. The assertion
    // above guarantees the first search is still pending at this point.
    const bool busy = false;
    const Row rows[] = {
        {"Panel3", "QWidget", {0, 0, 944, 3}, {}, true, true},
        {"Panel5", "QWidget", {0, 670, 944, 3}, {}, true, true},
        {"Panel2", "QWidget", {0, 3, 3, 667}, {}, true, true},
        {"Panel4", "QWidget", {941, 3, 3, 667}, {}, true, true},
        {"bsSkinNotebook1", "QTabWidget", {3, 3, 263, 667}, {}, true, true},
        {"Panel6", "QWidget", {266, 3, 3, 667}, {}, true, true},
        {"Panel1", "QWidget", {269, 3, 672, 667}, {}, true, true},
        {"Panel9", "QWidget", {269, 3, 672, 667}, {}, true, false},
        {"webCount", "TWebBrowser", {0, -10, 0, 0}, {}, true, true},
        {"Button1", "QPushButton", {8, 60, 0, 0}, {}, true, true},
        {"bsSkinTreeView1", "QTreeWidget", any, {}, true, true},
        {"bsSkinPanel1", "QWidget", {0, 0, 672, 59}, {}, true, true},
        {"bsSkinStdLabel1", "QLabel", any, "关键字：", true, true},
        {"bsSkinComboBox1", "QComboBox", {68, 6, 133, 20}, "", busy, true},
        {"bsSkinComboBoxEx3", "QComboBox", {204, 6, 133, 20}, {}, busy, true},
        {"bsSkinStdLabel2", "QLabel", any, "价格：", true, true},
        {"bsSkinSpinEdit1", "QSpinBox", {380, 6, 81, 20}, {}, busy, true},
        {"bsSkinSpinEdit2", "QSpinBox", {464, 6, 81, 20}, {}, busy, true},
        {"bsSkinCheckRadioBox1", "QCheckBox", {550, 9, 52, 16}, "消保", busy, true},
        {"bsSkinLinkImage1", "TPictureButton", {608, 12, 57, 31}, {}, busy, true},
        {"bsSkinStdLabel3", "QLabel", any, "信用区间：", true, true},
        {"bsSkinComboBoxEx1", "QComboBox", {68, 31, 133, 20}, {}, busy, true},
        {"bsSkinComboBoxEx2", "QComboBox", {204, 31, 133, 20}, {}, busy, true},
        {"bsSkinStdLabel4", "QLabel", any, "所在：", true, true},
        {"bsSkinComboBox3", "QComboBox", {380, 31, 81, 20}, "所有地区", busy, true},
        {"bsSkinComboBox4", "QComboBox", {464, 31, 81, 20}, "大图显示", busy, true},
        {"Image1", "TPictureButton", {550, 28, 25, 25}, {}, true, true},
        {"Image2", "TPictureButton", {577, 28, 25, 25}, {}, true, true},
        {"bsSkinTabControl1", "QTabBar", any, {}, true, true},
        {"web", "TWebBrowser", any, {}, true, true},
        {"ScrollBar", "TMyScrollBar", any, {}, false, true}, // no page measured yet
        {"Panel8", "QWidget", {0, 644, 672, 2}, {}, true, true},
        {"Panel7", "QWidget", {0, 646, 672, 21}, {}, true, true},
        {"Label1", "QLabel", any, "网址：", true, true},
        {"bsSkinLinkLabel1", "QLabel", {41, 4, 130, 17}, "淘宝官网", true, true},
        {"IndexBut", "QPushButton", any, "首页", false, true},
        {"BackBut", "QPushButton", any, "上页", false, true},
        {"ComboBoxPage", "QComboBox", any, {}, false, true},
        {"NextBut", "QPushButton", any, "下页", false, true},
        {"TailBut", "QPushButton", any, "尾页", false, true},
        {"Panel10", "QWidget", {0, 646, 672, 21}, {}, true, false},
        {"Panel11", "QWidget", {0, 641, 672, 5}, {}, true, false},
        {"ComboBox2", "QComboBox", any, "列表显示", true, false},
        {"bsSkinButtonLabel4", "QPushButton", any, "首页", false, false},
        {"bsSkinButtonLabel1", "QPushButton", any, "上页", false, false},
        {"ComboBox1", "QComboBox", any, {}, true, false},
        {"bsSkinButtonLabel2", "QPushButton", any, "下页", false, false},
        {"bsSkinButtonLabel3", "QPushButton", any, "尾页", false, false},
        {"webShop", "TWebBrowser", any, {}, true, false},
        {"web2", "TWebBrowser", any, {}, true, false},
        {"web3", "TWebBrowser", any, {}, true, false},
        {"web4", "TWebBrowser", any, {}, true, false},
    };
    for (const Row& r : rows) {
        QWidget* widget = Find(r.name);
        ASSERT_NE(widget, nullptr) << r.name;
        EXPECT_TRUE(widget->inherits(r.type)) << r.name << " is " << widget->metaObject()->className();
        if (!r.place.isNull() || r.place.width() == 0) {
            // Only the default rect `any` is skipped. Zero-sized places such as webCount's {0,
            // -10, 0, 0} or Button1's {8, 60, 0, 0} are still compared, because their corners
            // differ from the default rect's.
            if (r.place != any) {
                EXPECT_EQ(widget->geometry(), r.place) << r.name;
            }
        }
        // A null QString means the text is not checked. "" (as for bsSkinComboBox1) is non-null,
        // so it demands empty text. Labels, buttons and combo boxes give text through their own
        // getters.
        if (!r.text.isNull()) {
            QString text;
            if (auto* l = qobject_cast<QLabel*>(widget)) text = l->text();
            if (auto* b = qobject_cast<QAbstractButton*>(widget)) text = b->text();
            if (auto* c = qobject_cast<QComboBox*>(widget)) text = c->currentText();
            EXPECT_EQ(text, r.text) << r.name;
        }
        EXPECT_EQ(widget->isEnabled(), r.enabled) << r.name;
        // Visibility relative to the window works before the window itself is shown. Panel9 and
        // the shop-page controls are hidden children.
        EXPECT_EQ(widget->isVisibleTo(&f), r.shown) << r.name;
    }

    // Window, notebook, lists and limits.
    const QWidget* client = Find("ClientArea");
    // The window is the 944x673 client area plus whatever lies above the client, that is the
    // client's y offset.
    EXPECT_EQ(f.size(), QSize(944, 673 + client->y()));
    EXPECT_EQ(client->size(), QSize(944, 673));
    EXPECT_EQ(f.minimumSize(), f.maximumSize()); // not resizable
    const QStringList pages = {"商品类目", "淘宝卖家", "淘宝频道", "热门活动"};
    auto* notebook = Find<QTabWidget>("bsSkinNotebook1");
    ASSERT_EQ(notebook->count(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(notebook->tabText(i), pages[i]);
        EXPECT_FALSE(notebook->tabIcon(i).isNull());
        EXPECT_EQ(notebook->tabIcon(i).availableSizes(), QList<QSize>{QSize(16, 16)});
    }
    EXPECT_EQ(notebook->currentIndex(), 0);
    EXPECT_EQ(Find<QTreeWidget>("bsSkinTreeView1")->indentation(), 19);
    auto* sort = Find<QComboBox>("bsSkinComboBoxEx3");
    auto* fromCredit = Find<QComboBox>("bsSkinComboBoxEx1");
    auto* toCredit = Find<QComboBox>("bsSkinComboBoxEx2");
    EXPECT_EQ(sort->count(), 5);
    EXPECT_EQ(fromCredit->count(), 20);
    EXPECT_EQ(toCredit->count(), 20);
    EXPECT_EQ(fromCredit->currentIndex(), 4); // start-up defaults
    EXPECT_EQ(toCredit->currentIndex(), 19);
    EXPECT_EQ(sort->currentIndex(), 0);
    EXPECT_EQ(Find<QComboBox>("bsSkinComboBox3")->count(), 63);
    EXPECT_EQ(Find<QComboBox>("bsSkinComboBox4")->count(), 2);
    EXPECT_EQ(Find<QComboBox>("ComboBox2")->itemText(1), QStringLiteral("大图显示"));
    EXPECT_TRUE(Find<QComboBox>("bsSkinComboBox1")->isEditable());
    auto* lowPrice = Find<QSpinBox>("bsSkinSpinEdit1");
    auto* highPrice = Find<QSpinBox>("bsSkinSpinEdit2");
    for (QSpinBox* s : {lowPrice, highPrice}) {
        EXPECT_EQ(s->minimum(), 0);
        EXPECT_EQ(s->maximum(), 999999999);
        EXPECT_EQ(s->singleStep(), 1);
    }
    EXPECT_EQ(lowPrice->value(), 0);
    EXPECT_EQ(highPrice->value(), 999999999);
    EXPECT_FALSE(Find<QCheckBox>("bsSkinCheckRadioBox1")->isChecked());
    EXPECT_EQ(Find("Image2")->toolTip(), QStringLiteral("打开浏览器"));
    EXPECT_TRUE(Find<QTabBar>("bsSkinTabControl1")->tabsClosable());
    // Pictures at their sizes: the sort labels, the credit ranks, the
    // category pictures the tree takes its icons from.
    EXPECT_EQ(sort->itemIcon(0).availableSizes(), QList<QSize>{QSize(103, 14)});
    EXPECT_EQ(fromCredit->itemIcon(19).availableSizes(), QList<QSize>{QSize(88, 22)});
    EXPECT_NE(fromCredit->itemIcon(0).pixmap(88, 22).toImage(),
              fromCredit->itemIcon(5).pixmap(88, 22).toImage()); // hearts are not diamonds
    const QList<QPixmap> categories = Pictures::CategoryIcons();
    ASSERT_EQ(categories.size(), 66);
    EXPECT_EQ(categories[65].size(), QSize(16, 16));
    EXPECT_EQ(LoadSkin().activeFontColor, QColor(0, 0, 0));
    // Scroll bars bound to their views.
    const std::pair<const char*, const char*> bars[] = {{"ScrollBar", "web"},
                                                        {"MyScrollBar1", "webShop"},
                                                        {"ScrollBar2", "web2"},
                                                        {"ScrollBar3", "web3"},
                                                        {"ScrollBar4", "web4"}};
    // Each bar's m_web must point at the view it scrolls, and every bar is 19 pixels wide.
    for (const auto& [bar, view] : bars) {
        EXPECT_EQ(Find<TMyScrollBar>(bar)->m_web, View(view)) << bar;
        EXPECT_EQ(Find<TMyScrollBar>(bar)->width(), 19) << bar;
    }
    // Menus.
    const QList<QAction*> menu = Find<QMenu>("bsSkinPopupMenu2")->actions();
    // The restore item starts disabled because the window is not minimised.
    // WindowMenuBookkeepingAndMessages checks how it toggles.
    ASSERT_EQ(menu.size(), 4);
    EXPECT_EQ(menu[0]->text(), QStringLiteral("还原"));
    EXPECT_EQ(menu[0]->shortcut(), QKeySequence(QStringLiteral("Ctrl+R")));
    EXPECT_FALSE(menu[0]->isEnabled());
    EXPECT_EQ(menu[1]->text(), QStringLiteral("最小化"));
    EXPECT_EQ(menu[1]->shortcut(), QKeySequence(QStringLiteral("Ctrl+N")));
    EXPECT_TRUE(menu[2]->isSeparator());
    EXPECT_EQ(menu[3]->text(), QStringLiteral("关闭"));
    EXPECT_EQ(menu[3]->shortcut(), QKeySequence(QStringLiteral("Ctrl+C")));
    const QList<QAction*> tabMenu = Find<QMenu>("bsSkinPopupMenu3")->actions();
    ASSERT_EQ(tabMenu.size(), 2);
    EXPECT_EQ(tabMenu[0]->text(), QStringLiteral("激活"));
    EXPECT_EQ(tabMenu[1]->text(), QStringLiteral("关闭"));
    // Ends with start-up settled: the counter page requested and the first search over.
    WaitForStartUp();
}

TEST_F(WindowTest, StartUpOnThePrimaryServer) {
    OpenWindow();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Brindlemart"));
    EXPECT_EQ(ServerUrl, Proxy().baseUrl());
    // Placement by CenterWindow, unclamped.
    const QSize screen = form->screen()->geometry().size();
    const QRect outer = form->frameGeometry();
    // Example: a 1920x1080 screen and a 960x720 frame give ((1920-960)/2-10, (1080-720)/2-15) =
    // (470, 165).
    EXPECT_EQ(outer.topLeft(),
              QPoint((screen.width() - outer.width()) / 2 - 10, (screen.height() - outer.height()) / 2 - 15));
    // Every generated view holds a document, the counter view its page.
    for (const char* v : {"web", "web2", "webShop", "webCount"})
        EXPECT_TRUE(View(v)->HasDocument()) << v;
    // web3, the channel view, has no document yet. Its page is loaded only when its notebook page
    // is shown (see PagesFromTheServerCannotDriveTheProgram).
    EXPECT_FALSE(View("web3")->HasDocument());
    EXPECT_EQ(View("webCount")->LocationURL(),
              QString::fromStdString(Proxy().baseUrl() + "/aobao/III/count.html"));
    // The counter URL is already set, but its load is held back.
    EXPECT_TRUE(View("webCount")->HasWaitingLoad()) << "the visit waits for the first result page";

    WaitForStartUp();
    const auto r = ProxyRequests();
    ExpectStartUpOrder(r);
    // Only whole lines equal to OkRequest count. One means the software information was asked for
    // once, with no repeat.
    int okCount = 0;
    for (const auto& l : r)
        okCount += l == OkRequest;
    EXPECT_EQ(okCount, 1);
}

TEST_F(WindowTest, FailedSoftwareInformationSwitchesToTheFallback) {
    FailingServer primary;
    // The first server is the primary and the second the fallback. ServerUrl must end on the
    // fallback after the 500 answer.
    OpenWindow(primary.Base(), Proxy().baseUrl());
    EXPECT_EQ(ServerUrl, Proxy().baseUrl());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Brindlemart"));
    WaitForStartUp();
    // Exactly one request on the primary; the second ok.php and all later
    // requests on the fallback.
    EXPECT_EQ(primary.Targets(), std::vector<std::string>{"/aobao/III/ok.php?pid=mm_24680135_0_0"});
    // The fallback's log alone shows ok.php first, so the query was repeated there before
    // everything else.
    ExpectStartUpOrder(ProxyRequests());
}

// A first search that fails leaves no result page to wait for: the visit is
// counted as the failure is reported.
TEST_F(WindowTest, CounterLoadsWhenTheFirstSearchFails) {
    // The log name is unique per process under TempDir. It is removed before the test so an old
    // log cannot satisfy counted(), and removed again at the end.
    const std::string log =
        ::testing::TempDir() + "velmora-shell-failing-" + std::to_string(getpid()) + ".log";
    std::remove(log.c_str());
    // A separate proxy that fails the search path makes the first search fail.
    ProxyProcess failing({"--log", log, "--fail-path", "/aobao/tbk_items.php"});
    bool boxShown = false, counterWaited = true;
    // Records, at the moment the failure box appears, whether the counter load is still held back;
    // it must already have been released.
    boxes->onShown = [&](QMessageBox*) -> QAbstractButton* {
        boxShown = true;
        counterWaited = View("webCount")->HasWaitingLoad();
        return nullptr;
    };
    OpenWindow(failing.baseUrl());
    // Right after opening, the search has not answered yet, so the counter load is still held.
    EXPECT_TRUE(View("webCount")->HasWaitingLoad());
    const auto counted = [&] {
        std::ifstream in(log);
        for (std::string line; std::getline(in, line);)
            if (line.rfind("GET /aobao/III/count.html", 0) == 0) return true;
        return false;
    };
    // The log file is reread at every poll. A line starting with the counter's GET means the proxy
    // received the visit.
    ASSERT_TRUE(WaitUntil([&] { return boxShown && counted(); }));
    EXPECT_FALSE(counterWaited) << "the counter still waited while the failure was shown";
    std::remove(log.c_str());
}

// N3 minimises and N2 restores; their enabled states swap with the minimised state. Three posted
// window messages follow, each checked by its effect.
TEST_F(WindowTest, WindowMenuBookkeepingAndMessages) {
    OpenWindow();
    WaitForStartUp();
    form->show();
    EXPECT_FALSE(Find<QAction>("N2")->isEnabled());
    EXPECT_TRUE(Find<QAction>("N3")->isEnabled());
    Find<QAction>("N3")->trigger(); // 最小化, picked in the window menu
    EXPECT_TRUE(form->isMinimized());
    EXPECT_TRUE(Find<QAction>("N2")->isEnabled());
    EXPECT_FALSE(Find<QAction>("N3")->isEnabled());
    Find<QAction>("N2")->trigger(); // 还原
    EXPECT_FALSE(form->isMinimized());
    EXPECT_FALSE(Find<QAction>("N2")->isEnabled());
    EXPECT_TRUE(Find<QAction>("N3")->isEnabled());
    const QPoint before = form->pos();
    // Restoring when not minimised must leave the position as is and N2 disabled.
    Find<QAction>("N2")->trigger(); // not minimised: comes to the front, unmoved
    EXPECT_EQ(form->pos(), before);
    EXPECT_FALSE(Find<QAction>("N2")->isEnabled());

    // The message is posted, so its effect is awaited by polling rather than checked right after
    // the call.
    PostWindowMessage(form.get(), WM_UPDATE_FAILED);
    EXPECT_TRUE(WaitUntil([&] { return form->windowTitle() == QStringLiteral("Velmora"); }));

    PostWindowMessage(form.get(), WM_SYSMENU_POPUP);
    EXPECT_TRUE(WaitUntil([&] { return Find<QMenu>("bsSkinPopupMenu2")->isVisible(); }));
    Find<QMenu>("bsSkinPopupMenu2")->hide();

    // Image1 starts the calculator, Image2 the browser, and the link label opens a link. The
    // fixture's platform counts each.
    Click("Image1");
    Click("Image2");
    Click("bsSkinLinkLabel1");
    EXPECT_EQ(platform.calculators, 1);
    EXPECT_EQ(platform.browsers, 1);
    ASSERT_EQ(platform.opened.size(), 1);

    // Message 1055 ends the message loop.
    PostWindowMessage(form.get(), WM_UPDATE_DONE);
    // If WM_UPDATE_DONE did not end the loop, this timer ends it after 10 s with code 7 and the
    // check fails instead of hanging. A return of 0 means the message ended it.
    QTimer::singleShot(10000, [] { QCoreApplication::exit(7); });
    EXPECT_EQ(QApplication::exec(), 0);
}

// Pressing moves each picture button one pixel right and down, and releasing puts it back. Press
// and release at one point make a click. Image1 and Image2 therefore count once each, and
// bsSkinLinkImage1 adds to neither counter.
TEST_F(WindowTest, PictureButtonsMoveWhilePressed) {
    OpenWindow();
    WaitForStartUp();
    for (TPictureButton* b : {Find<TPictureButton>("Image1"), Find<TPictureButton>("Image2"),
                              Find<TPictureButton>("bsSkinLinkImage1")}) {
        QWidget* w = b;
        const QPoint at = w->pos();
        QTest::mousePress(w, Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_EQ(w->pos(), at + QPoint(1, 1));
        QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_EQ(w->pos(), at);
    }
    EXPECT_EQ(platform.calculators, 1); // Image1's click
    EXPECT_EQ(platform.browsers, 1);    // Image2's click
}

// A wheel over web3's input widget moves ScrollBar3 by 80 per notch, and wheels elsewhere leave
// it. Keys and the right button are dropped for web3 but reach webShop.
TEST_F(WindowTest, InputFilterOfTheViews) {
    OpenWindow();
    WaitForStartUp();
    form->show();
    Find<QWidget>("Panel9")->show(); // the shop view, to see what reaches it
    // The test page is 3000 pixels tall so ScrollBar3 gets a range. Its script counts keydowns and
    // right-button presses in window globals.
    const std::string page =
        "<body scroll=\"no\" style=\"margin:0\"><div style=\"height:3000px\"></div><script>"
        "window.keys=0;window.rights=0;"
        "document.addEventListener('keydown',function(){window.keys++;});"
        "document.addEventListener('mousedown',function(e){if(e.button==2)window.rights++;});"
        "</script></body>";
    // A view without a document first gets about:blank so WriteHtml has a document to write into.
    // Readiness is judged by the script's counter existing.
    for (TWebBrowser* v : {View("web3"), View("webShop")}) {
        QSignalSpy done(v, &TWebBrowser::DocumentComplete);
        if (!v->HasDocument()) v->Navigate(QStringLiteral("about:blank"));
        WriteHtml(v, page);
        ASSERT_TRUE(WaitUntil([&] { return RunJs(v, "typeof window.keys").toString() == "number"; }));
    }
    // The spy is attached before UpdateRange so a quick measurement is still counted. The wait
    // also requires the bar to be enabled.
    QSignalSpy measured(Find<TMyScrollBar>("ScrollBar3"), &TMyScrollBar::RangeUpdated);
    Find<TMyScrollBar>("ScrollBar3")->UpdateRange();
    ASSERT_TRUE(
        WaitUntil([&] { return measured.count() > 0 && Find<TMyScrollBar>("ScrollBar3")->isEnabled(); }));

    // Timestamps rise by one for every event.
    ulong time = 1000;
    auto wheel = [&time](QWidget* target, int dy) {
        QWheelEvent e(QPointF(10, 10), target->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, dy),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        e.setTimestamp(++time); // one turn of the wheel each
        QApplication::sendEvent(target, &e);
    };
    QWidget* web3Input = View("web3")->View()->focusProxy();
    ASSERT_NE(web3Input, nullptr);
    // 120 is one notch, 80 pixels: down from 0 gives 80, again 160, and one notch up returns to
    // 80.
    wheel(web3Input, -120); // towards the user: down
    EXPECT_EQ(Find<TMyScrollBar>("ScrollBar3")->Position(), 80);
    wheel(web3Input, -120);
    EXPECT_EQ(Find<TMyScrollBar>("ScrollBar3")->Position(), 160);
    wheel(web3Input, 120);
    EXPECT_EQ(Find<TMyScrollBar>("ScrollBar3")->Position(), 80);
    // Only descendants of the view's widget are routed. This wheel and the two below leave the
    // position at 80.
    wheel(View("web3"), -120); // the view's own widget is not a descendant of itself
    wheel(Find<QTreeWidget>("bsSkinTreeView1")->viewport(), -120);
    wheel(View("webCount")->View(), -120);
    EXPECT_EQ(Find<TMyScrollBar>("ScrollBar3")->Position(), 80);

    // Keys and the right button: discarded for web3, delivered to webShop. A
    // renderer that is still starting on a loaded machine may miss the first
    // strokes, so both views get the same strokes again, as a user would press
    // again, until webShop has seen them.
    auto strokes = [](TWebBrowser* v) {
        QWidget* input = v->View()->focusProxy();
        ASSERT_NE(input, nullptr);
        // The view is focused first so the keys arrive as a user's would on a focused page.
        v->FocusView();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QApplication::sendEvent(input, &press);
        QApplication::sendEvent(input, &release);
        QTest::mousePress(input, Qt::RightButton, {}, QPoint(20, 20));
        QTest::mouseRelease(input, Qt::RightButton, {}, QPoint(20, 20));
    };
    bool delivered = false;
    // At most 20 rounds of 1.5 s each, about 30 s in all.
    for (int round = 0; round < 20 && !delivered; ++round) {
        strokes(View("web3"));
        strokes(View("webShop"));
        delivered = WaitUntil(
            [&] {
                return RunJs(View("webShop"), "window.keys").toInt() >= 1 &&
                       RunJs(View("webShop"), "window.rights").toInt() >= 1;
            },
            1500);
    }
    EXPECT_TRUE(delivered);
    // Both views got the same strokes in every round. So zero here, after webShop has counted
    // them, means web3 dropped them rather than its renderer being late.
    EXPECT_EQ(RunJs(View("web3"), "window.keys").toInt(), 0);
    EXPECT_EQ(RunJs(View("web3"), "window.rights").toInt(), 0);
}

// The seller list is written while its notebook page has never been shown. It loads only on first
// show, and the bar then measures the loaded page against the shown view.
TEST_F(WindowTest, SellerListLoadsWhenItsPageIsFirstShown) {
    OpenWindow();
    form->show();
    WaitForStartUp();
    // The list of the first result page is written while its notebook page
    // has never been shown: the view keeps it and starts no renderer.
    TWebBrowser* view = View("web2");
    TMyScrollBar* bar = Find<TMyScrollBar>("ScrollBar2");
    ASSERT_FALSE(Sellers().Sellers()[0].Nick.empty());
    // Gives a load that should not happen 300 ms to show itself.
    Settle(300);
    EXPECT_TRUE(view->HasWaitingLoad());
    // A pid of 0 means no render process has been started for this page.
    EXPECT_EQ(view->View()->page()->renderProcessPid(), 0);

    // Shown: the last list written loads, measured against the shown view.
    Find<QTabWidget>("bsSkinNotebook1")->setCurrentIndex(1);
    // The view must have its shown height before its measurements are compared.
    ASSERT_GT(view->ViewHeight(), 600);
    const QString first = QString::fromStdString(Sellers().Sellers()[0].Nick);
    ASSERT_TRUE(WaitUntil([&] { return RunJs(view, "document.body.innerText").toString().contains(first); }));
    EXPECT_FALSE(view->HasWaitingLoad());
    // The bar measures at every step of the load; the last one counts.
    ASSERT_TRUE(WaitUntil([&] {
        return RunJs(view, "document.readyState === 'complete' && "
                           "Array.prototype.every.call(document.images, function (i) { return i.complete; })")
            .toBool();
    }));
    int h = 0;
    // h is reread at every poll, since the page can grow while it loads. The bar must match the
    // latest height and the view's height together.
    ASSERT_TRUE(WaitUntil([&] {
        h = RunJs(view, "document.body.scrollHeight").toInt();
        return bar->isEnabled() && bar->PageSize() == view->ViewHeight() && bar->Max() == h;
    })) << "page size "
        << bar->PageSize() << " view " << view->ViewHeight() << " max " << bar->Max() << " page " << h;
    ASSERT_GT(h, view->ViewHeight());
    // Example: a 1500-pixel page in a 640-pixel view gives 1500 - 640 + 1 = 861.
    EXPECT_EQ(bar->m_maxPos, h - view->ViewHeight() + 1);
}

// The pages the window loads from its server (the visit counter, unseen, and
// the channel and event pages) are content: a server that puts scripts in
// them gets nothing opened in the user's browser and no local file shown.
TEST_F(WindowTest, PagesFromTheServerCannotDriveTheProgram) {
    // This script sends the page to the velmora-nav: scheme, carrying an encoded file URL.
    const std::string route =
        "<script>location.href='velmora-nav:'+encodeURIComponent('file:///etc/hostname')"
        "</script>";
    // Opens one popup at once and another after 100 ms.
    const std::string open = "<script>window.open('http://shop.example/popup');"
                             "setTimeout(function(){window.open('http://shop.example/later')},100)</script>";
    // Serves the same scripted page for the counter, channel and event paths, and 500 for
    // everything else, including the searches.
    LocalServer hostile([&](const httplib::Request& req, httplib::Response& res) {
        if (req.path == CountPath || req.path == PindaoPath || req.path == HuodongPath)
            res.set_content("<html><body><p id=marker>page</p>" + open + route + "</body></html>",
                            "text/html");
        else
            res.status = 500;
    });
    OpenWindow(hostile.Base());
    form->show();
    const auto asked = [&](const char* path) {
        const auto t = hostile.Targets();
        return std::find(t.begin(), t.end(), path) != t.end();
    };
    // Waits until the counter page was asked for and the first search, answered with 500, is over.
    ASSERT_TRUE(WaitUntil([&] { return asked(CountPath) && SearchIdle(); }));
    auto* notebook = Find<QTabWidget>("bsSkinNotebook1");
    const struct {
        int page;
        const char* view;
    } shown[] = {{2, "web3"}, {3, "web4"}};
    // Notebook pages 2 and 3 show web3 and web4. Each loads its page from the server on first
    // show.
    for (const auto& s : shown) {
        notebook->setCurrentIndex(s.page);
        ASSERT_TRUE(
            WaitForSettledPage(View(s.view), QStringLiteral("document.getElementById('marker')!==null")))
            << s.view;
        Settle(500); // the scripts' timers and routed links have had their time
    }
    EXPECT_TRUE(asked(PindaoPath) && asked(HuodongPath));
    // Neither window.open nor the routed link may reach the user's browser. The joined list shows
    // whatever did.
    EXPECT_TRUE(platform.opened.isEmpty()) << platform.opened.join(QLatin1Char(' ')).toStdString();
    // Both views stay on the server's http page; neither may be moved to a file URL.
    for (const char* name : {"web3", "web4"}) {
        EXPECT_EQ(RunJs(View(name), QStringLiteral("location.protocol")).toString().toStdString(), "http:")
            << name;
        EXPECT_FALSE(View(name)->LocationURL().startsWith(QLatin1String("file:"))) << name;
    }
}
