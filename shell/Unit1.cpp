// The main window: start-up and shut-down, where the features meet, window
// chrome and messages, and the process-wide input filter of the browser views.
#include "shell/Unit1.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QWheelEvent>

#include "VelmoraConfig.h"
#include "browse/CategoryTree.h"
#include "browse/PublishedPages.h"
#include "browse/SellerPanel.h"
#include "search/SearchWorkspace.h"
#include "service/Request.h"
#include "service/Taobao_Itemcats.h"
#include "service/Taobao_Items.h"
#include "service/Taobaoke_Items.h"
#include "service/Taobaoke_Items_Convert.h"
#include "ui/CaptionBar.h"
#include "ui/Messages.h"
#include "ui/MyScrollBar.h"
#include "ui/PictureButton.h"
#include "ui/Pictures.h"
#include "ui/Platform.h"
#include "ui/web/WebBrowser.h"
#include "update/UpdateWindow.h"
#include "update/myupdate.h"
#include "update/ok.h"

TForm1::TForm1(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("Form1"));
    setWindowIcon(QIcon(Pictures::WindowIcon()));
    LoadSkin();
    BuildMenus();
    BuildLayout();

    // Non-visual components.
    Taobaoke_Items1 = std::make_unique<TTaobaoke_Items>();
    Taobao_Itemcats1 = std::make_unique<TTaobao_Itemcats>();
    Taobao_Items1 = std::make_unique<TTaobao_Items>();
    Taobaoke_Items_Convert1 = std::make_unique<TTaobaoke_Items_Convert>();
    ok1 = std::make_unique<TOK>();
    MyUpdate1 = std::make_unique<TMyUpdate>();
    m_updateLink = std::make_unique<TUpdateWindowLink>(this);

    // The features, each with the controls it works with.
    TSearchControls search;
    search.window = this;
    search.bsSkinComboBox1 = bsSkinComboBox1;
    search.bsSkinComboBoxEx3 = bsSkinComboBoxEx3;
    search.bsSkinSpinEdit1 = bsSkinSpinEdit1;
    search.bsSkinSpinEdit2 = bsSkinSpinEdit2;
    search.bsSkinCheckRadioBox1 = bsSkinCheckRadioBox1;
    search.bsSkinLinkImage1 = bsSkinLinkImage1;
    search.bsSkinComboBoxEx1 = bsSkinComboBoxEx1;
    search.bsSkinComboBoxEx2 = bsSkinComboBoxEx2;
    search.bsSkinComboBox3 = bsSkinComboBox3;
    search.bsSkinComboBox4 = bsSkinComboBox4;
    search.Button1 = Button1;
    search.bsSkinTreeView1 = bsSkinTreeView1;
    search.bsSkinTabControl1 = bsSkinTabControl1;
    search.web = web;
    search.ScrollBar = ScrollBar;
    search.IndexBut = IndexBut;
    search.BackBut = BackBut;
    search.NextBut = NextBut;
    search.TailBut = TailBut;
    search.ComboBoxPage = ComboBoxPage;
    m_searchWorkspace = new TSearchWorkspace(search, *Taobaoke_Items1, &TCategoryTree::NodeCid, this);

    TCategoryControls tree;
    tree.window = this;
    tree.usable = m_captionBar;
    tree.bsSkinTreeView1 = bsSkinTreeView1;
    tree.ImageList3 = ImageList3;
    tree.textColor = m_activeFontColor;
    m_categoryTree = new TCategoryTree(tree, *Taobao_Itemcats1, this);

    TSellerControls sellers;
    sellers.window = this;
    sellers.usable = m_captionBar;
    sellers.web2 = web2;
    sellers.textColor = m_activeFontColor;
    sellers.Panel9 = Panel9;
    sellers.Button1 = Button1;
    sellers.webShop = webShop;
    sellers.MyScrollBar1 = MyScrollBar1;
    sellers.ComboBox1 = ComboBox1;
    sellers.ComboBox2 = ComboBox2;
    sellers.bsSkinButtonLabel4 = bsSkinButtonLabel4;
    sellers.bsSkinButtonLabel1 = bsSkinButtonLabel1;
    sellers.bsSkinButtonLabel2 = bsSkinButtonLabel2;
    sellers.bsSkinButtonLabel3 = bsSkinButtonLabel3;
    m_sellerPanel = new TSellerPanel(sellers, *Taobao_Items1, *Taobaoke_Items_Convert1, this);

    m_publishedPages = new TPublishedPages({web3, web4, ScrollBar3, ScrollBar4}, this);

    // Initial state.
    g_searchIdle = true;

    // Process-wide input filter of the browser views.
    qApp->installEventFilter(this);
    TPlatform::Instance().WatchTaskbarMenu(this);

    // Enter anywhere in the window goes to the default button while it is shown.
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* enter = new QShortcut(QKeySequence(key), this);
        enter->setContext(Qt::WindowShortcut);
        connect(enter, &QShortcut::activated, this, [this] {
            if (Button1->isVisibleTo(this)) Button1Click();
        });
    }

    ConnectHandlers();
    FormCreate();
}

TForm1::~TForm1() {
    // Every catalogue transfer still running ends now, and what called it sees
    // the component aborted and takes no failure path.
    Taobaoke_Items1->Abort();
    Taobao_Itemcats1->Abort();
    Taobao_Items1->Abort();
    Taobaoke_Items_Convert1->Abort();
    qApp->removeEventFilter(this);
    // The features end their work before the components they use go.
    m_categoryTree->StopCategoryLoad();
    m_searchWorkspace->StopSearchWorker();
    m_searchWorkspace->FreeTabs();
    Taobaoke_Items1.reset();
    Taobao_Itemcats1.reset();
    Taobao_Items1.reset();
    Taobaoke_Items_Convert1.reset();
    ok1.reset();
    // Stops a running update worker (which posts to this window) before the
    // window goes, answering an open overwrite question "no", and removes the
    // old program after exit when a new one has started; then the link closes
    // the question's box, which must not outlive the window.
    MyUpdate1.reset();
    m_updateLink.reset();
}

// ---- start-up ----

void TForm1::FormCreate() {
    // 1-3: software information; the fallback server for the rest of the run
    // when the primary does not answer.
    SOFT_INFO info;
    if (!ok1->GetSoftInfo(ServerUrl + OkPath, PublisherId, info)) {
        ServerUrl = FallbackServerUrl;
        info = SOFT_INFO{};
        ok1->GetSoftInfo(ServerUrl + OkPath, PublisherId, info);
    }
    // 4: the self-update, when a newer release is named (and the build has a
    // key to check it with). A packaged build leaves updates to the package
    // manager and starts none.
#if VELMORA_SELF_UPDATE
    const bool updating = MyUpdate1->CheckUpdate(m_updateLink.get(), info, "v" VELMORA_VERSION);
#else
    const bool updating = false;
#endif
    setWindowTitle(updating ? QStringLiteral("正在更新软件。。。") : QStringLiteral("Brindlemart"));
    HookScrollBars();    // 5
    LoadCategoryRoot();  // 6
    SetDefaultFilters(); // 7
    CenterWindow();      // 8
    PrepareViews();      // 9
    // The first search, asked for by the category root, takes its snapshot
    // now that the defaults are set, rather than once the window is shown.
    m_searchWorkspace->StartQueuedSearch();
}

void TForm1::HookScrollBars() {
    ScrollBar->BindWeb();
    MyScrollBar1->BindWeb();
    ScrollBar2->BindWeb();
}

void TForm1::SetDefaultFilters() {
    bsSkinComboBoxEx1->setCurrentIndex(4);
    bsSkinComboBoxEx2->setCurrentIndex(19);
    bsSkinComboBoxEx3->setCurrentIndex(0);
}

void TForm1::CenterWindow() {
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QSize area = screen ? screen->geometry().size() : QSize(0, 0);
    const QRect outer = frameGeometry();
    // Integer division truncates toward zero, as the placement rule wants.
    const int left = (area.width() - outer.width()) / 2 - 10;
    const int top = (area.height() - outer.height()) / 2 - 15;
    move(left, top);
}

QString TForm1::EmptyPage() {
    return QStringLiteral(
        "<body leftMargin=0  topMargin=0 scroll=\"no\" style=\";width:100%; border-width=0;\"></body>");
}

void TForm1::PrepareViews() {
    const std::string empty = EmptyPage().toStdString();
    for (TWebBrowser* view : {web, web2, webShop}) {
        view->Navigate(QStringLiteral("about:blank"));
        WriteHtml(view, empty);
    }
    // The counter page counts the visit by loading; nothing shows it, so its
    // renderer is let go once it has.
    webCount->ReleaseWhenLoaded();
    if (m_searchWorkspace->RequestRunning()) HoldCounterForFirstPage();
    webCount->Navigate(QString::fromStdString(ServerUrl + CountPath));
}

void TForm1::HoldCounterForFirstPage() {
    // Loading the counter starts one more renderer and one more request; at
    // start-up they would compete with the first result page, which the user
    // waits for. It loads once that page is complete, when the search fails,
    // or after a few seconds at the latest.
    constexpr int LatestMs = 3000;
    webCount->HoldLoads();
    m_counterWait = connect(web, &TWebBrowser::DocumentComplete, this, [this] {
        if (!m_searchWorkspace->RequestRunning()) ResumeCounter();
    });
    QTimer::singleShot(LatestMs, this, &TForm1::ResumeCounter);
}

void TForm1::ResumeCounter() {
    disconnect(m_counterWait);
    webCount->ResumeLoads();
}

// ---- picture buttons and the footer link ----

void TForm1::Image1Click() {
    TPlatform::Instance().StartCalculator();
}

void TForm1::Image2Click() {
    TPlatform::Instance().StartWebBrowser();
}

void TForm1::bsSkinLinkLabel1Click() {
    TPlatform::Instance().ShellOpen(QStringLiteral(VELMORA_HOME_URL));
}

// ---- window chrome and messages ----

void TForm1::WMUpdateDone() {
    QCoreApplication::quit();
}

void TForm1::WMUpdateFailed() {
    setWindowTitle(QStringLiteral("Velmora"));
}

void TForm1::WMSysMenuPopup() {
    bsSkinPopupMenu2->popup(QCursor::pos());
}

void TForm1::N2Click() {
    if (isMinimized()) showNormal();
    TPlatform::Instance().BringToFront(this);
    bsBusinessSkinForm1Restore();
}

void TForm1::N3Click() {
    showMinimized();
    bsBusinessSkinForm1Minimize();
}

void TForm1::N4Click() {
    QCoreApplication::quit();
}

void TForm1::bsBusinessSkinForm1Minimize() {
    N2->setEnabled(true);
    N3->setEnabled(false);
}

void TForm1::bsBusinessSkinForm1Restore() {
    N2->setEnabled(false);
    N3->setEnabled(true);
}

bool TForm1::event(QEvent* e) {
    switch (EventMessage(e)) {
    case WM_SEARCH_DONE:
        WMSearchDone();
        return true;
    case WM_SEARCH_FAILED:
        WMSearchFailed();
        return true;
    case WM_UPDATE_DONE:
        WMUpdateDone();
        return true;
    case WM_UPDATE_FAILED:
        WMUpdateFailed();
        return true;
    case WM_SYSMENU_POPUP:
        WMSysMenuPopup();
        return true;
    default:
        return QWidget::event(e);
    }
}

void TForm1::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() != QEvent::WindowStateChange) return;
    const auto* change = static_cast<QWindowStateChangeEvent*>(e);
    if (isMinimized())
        bsBusinessSkinForm1Minimize();
    else if (change->oldState() & Qt::WindowMinimized)
        bsBusinessSkinForm1Restore();
}

void TForm1::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    bsBusinessSkinForm1Restore();
}

bool TForm1::eventFilter(QObject* watched, QEvent* e) {
    if (watched == bsSkinLinkLabel1 && e->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
        bsSkinLinkLabel1Click();
        return true;
    }
    // Double clicks on the tab strip, with the button that made them.
    if (watched == bsSkinTabControl1 && e->type() == QEvent::MouseButtonDblClick) {
        const auto* me = static_cast<QMouseEvent*>(e);
        bsSkinTabControl1MouseDown(me->button(), true, me->position().toPoint());
        return true;
    }
    return ApplicationEvents1Message(watched, e);
}

// The process-wide filter: key strokes and the right button never reach web,
// web2, web3 and web4; the wheel drives the bar of the view it is turned over.
bool TForm1::ApplicationEvents1Message(QObject* target, QEvent* event) {
    const QEvent::Type type = event->type();
    bool key = false, wheel = false;
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
        key = true;
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        key = static_cast<QMouseEvent*>(event)->button() == Qt::RightButton;
        break;
    case QEvent::ContextMenu:
        key = true;
        break;
    case QEvent::Wheel:
        wheel = true;
        break;
    default:
        break;
    }
    if (!key && !wheel) return false;
    if (!target->isWidgetType()) return false;
    const auto* widget = static_cast<QWidget*>(target);
    auto inside = [widget](const TWebBrowser* view) {
        return view && widget != view && view->isAncestorOf(widget);
    };

    if (key) {
        for (const TWebBrowser* view : {web, web2, web3, web4}) {
            if (inside(view)) {
                // An accepted shortcut override keeps the window's shortcuts
                // (Enter) from acting on a key the view never gets.
                if (type == QEvent::ShortcutOverride) event->accept();
                return true;
            }
        }
        return false;
    }

    // The same wheel event travels up to the parents when a child ignores it.
    const auto* turn = static_cast<QWheelEvent*>(event);
    if (turn->angleDelta().y() == 0 && turn->angleDelta().x() != 0) return false; // sideways, not the wheel
    if (event == m_lastWheel && turn->timestamp() == m_lastWheelTime) return false;
    const std::pair<TWebBrowser*, TMyScrollBar*> pairs[] = {{web, ScrollBar},
                                                            {webShop, MyScrollBar1},
                                                            {web2, ScrollBar2},
                                                            {web3, ScrollBar3},
                                                            {web4, ScrollBar4}};
    for (const auto& [view, bar] : pairs) {
        if (inside(view)) {
            m_lastWheel = event;
            m_lastWheelTime = turn->timestamp();
            if (turn->angleDelta().y() > 0)
                bar->ScrollUp();
            else
                bar->ScrollDown();
            return false;
        }
    }
    return false;
}

// ---- where the features meet ----

void TForm1::ConnectHandlers() {
    // Filter bar and result tabs; Enter reaches Button1Click through the
    // window's shortcut.
    connect(bsSkinLinkImage1, &TPictureButton::clicked, this, [this] { bsSkinLinkImage1Click(); });
    // Only another entry searches; picking the entry already shown does not.
    // Showing a tab restores the entry with this signal blocked.
    connect(bsSkinComboBoxEx3, &QComboBox::currentIndexChanged, this,
            [this](int) { bsSkinComboBoxEx3Change(); });
    connect(bsSkinComboBox4, &QComboBox::activated, this, [this](int) { bsSkinComboBox4Change(); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(bsSkinTabControl1, &QTabBar::currentChanged, this, [this](int) { bsSkinTabControl1Change(); });
    connect(bsSkinTabControl1, &QTabBar::tabCloseRequested, this, [this](int index) {
        if (!bsSkinTabControl1Close(index)) return;
        QSignalBlocker block(bsSkinTabControl1);
        bsSkinTabControl1->removeTab(index);
    });
    connect(bsSkinTabControl1, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        bsSkinTabControl1ContextPopup(pos);
        bsSkinPopupMenu3->popup(bsSkinTabControl1->mapToGlobal(pos));
    });
    connect(N6, &QAction::triggered, this, [this] { N6Click(); });
    connect(MenuItem1, &QAction::triggered, this, [this] { MenuItem1Click(); });

    // Pager
    connect(IndexBut, &QPushButton::clicked, this, [this] { IndexButClick(); });
    connect(BackBut, &QPushButton::clicked, this, [this] { BackButClick(); });
    connect(NextBut, &QPushButton::clicked, this, [this] { NextButClick(); });
    connect(TailBut, &QPushButton::clicked, this, [this] { TailButClick(); });
    connect(ComboBoxPage, &QComboBox::activated, this, [this](int index) { ComboBoxPageChange(index); });

    // Category tree: a category chosen searches it; the tabs let go of the
    // nodes it deletes.
    connect(bsSkinTreeView1, &QTreeWidget::itemExpanded, this,
            [this](QTreeWidgetItem* node) { bsSkinTreeView1Expanding(node); });
    connect(bsSkinTreeView1, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* node, QTreeWidgetItem*) { bsSkinTreeView1Change(node); });
    connect(m_categoryTree, &TCategoryTree::CategoryChosen, m_searchWorkspace,
            &TSearchWorkspace::CategoryChosen);
    connect(m_categoryTree, &TCategoryTree::NodeRemoving, m_searchWorkspace, &TSearchWorkspace::ForgetNode);
    // The seller list follows the result page shown.
    connect(m_searchWorkspace, &TSearchWorkspace::TabShown, this, [this] { RenderSellerList(); });

    // Left notebook and the published pages
    connect(bsSkinNotebook1, &QTabWidget::currentChanged, this,
            [this](int index) { bsSkinNotebook1PageChanged(index); });
    connect(web3, &TWebBrowser::DocumentComplete, this, [this](const QString&) { web3DocumentComplete(); });
    connect(web4, &TWebBrowser::DocumentComplete, this, [this](const QString&) { web4DocumentComplete(); });

    // Seller list and shop
    connect(web2, &TWebBrowser::BeforeNavigate2, this,
            [this](const QString& url, bool* cancel) { web2BeforeNavigate2(url, cancel); });
    connect(webShop, &TWebBrowser::BeforeNavigate2, this,
            [this](const QString& url, bool* cancel) { webShopBeforeNavigate2(url, cancel); });
    connect(bsSkinButtonLabel4, &QPushButton::clicked, this, [this] { bsSkinButtonLabel4Click(); });
    connect(bsSkinButtonLabel1, &QPushButton::clicked, this, [this] { bsSkinButtonLabel1Click(); });
    connect(bsSkinButtonLabel2, &QPushButton::clicked, this, [this] { bsSkinButtonLabel2Click(); });
    connect(bsSkinButtonLabel3, &QPushButton::clicked, this, [this] { bsSkinButtonLabel3Click(); });
    // A page chosen by the user, also the one already shown; refilling the list does not count.
    connect(ComboBox1, &QComboBox::activated, this, [this](int index) { ComboBox1Change(index); });
    connect(ComboBox2, &QComboBox::currentIndexChanged, this, [this](int) { ComboBox2Change(); });
}

void TForm1::WMSearchFailed() {
    ResumeCounter(); // no result page to wait for
    m_searchWorkspace->WMSearchFailed();
}

void TForm1::RenderSellerList() {
    m_sellerPanel->RenderSellerList(m_searchWorkspace->CurrentItems());
}

void TForm1::bsSkinNotebook1PageChanged(int index) {
    if (index == 0) m_sellerPanel->HideShop();
    m_publishedPages->bsSkinNotebook1PageChanged(index);
}

// ---- handed on to the search workspace ----

// clang-format off
void TForm1::StartSearch() { m_searchWorkspace->StartSearch(); }
void TForm1::Button1Click() { m_searchWorkspace->Button1Click(); }
void TForm1::bsSkinLinkImage1Click() { m_searchWorkspace->bsSkinLinkImage1Click(); }
void TForm1::bsSkinComboBoxEx3Change() { m_searchWorkspace->bsSkinComboBoxEx3Change(); }
void TForm1::NormalizeFilters() { m_searchWorkspace->NormalizeFilters(); }
bool TForm1::FindTab(int& index) { return m_searchWorkspace->FindTab(index); }
void TForm1::AddKeywordHistory() { m_searchWorkspace->AddKeywordHistory(); }
void TForm1::EnableFilterBar(bool on) { m_searchWorkspace->EnableFilterBar(on); }
void TForm1::RunSearch(Tbk_Items_Cond cond) { m_searchWorkspace->RunSearch(std::move(cond)); }
void TForm1::WMSearchDone() { m_searchWorkspace->WMSearchDone(); }
void TForm1::StoreSearchResult() { m_searchWorkspace->StoreSearchResult(); }
void TForm1::CopyResultsToTab() { m_searchWorkspace->CopyResultsToTab(); }
void TForm1::ShowTab(int index) { m_searchWorkspace->ShowTab(index); }
void TForm1::bsSkinTabControl1Change() { m_searchWorkspace->bsSkinTabControl1Change(); }
bool TForm1::bsSkinTabControl1Close(int index) { return m_searchWorkspace->bsSkinTabControl1Close(index); }
void TForm1::bsSkinTabControl1ContextPopup(const QPoint& pos) { m_searchWorkspace->bsSkinTabControl1ContextPopup(pos); }
void TForm1::bsSkinTabControl1MouseDown(Qt::MouseButton button, bool doubleClick, const QPoint& pos) { m_searchWorkspace->bsSkinTabControl1MouseDown(button, doubleClick, pos); }
void TForm1::N6Click() { m_searchWorkspace->N6Click(); }
void TForm1::MenuItem1Click() { m_searchWorkspace->MenuItem1Click(); }
void TForm1::RenderResults() { m_searchWorkspace->RenderResults(); }
void TForm1::RenderListPage() { m_searchWorkspace->RenderListPage(); }
void TForm1::RenderPicturePage() { m_searchWorkspace->RenderPicturePage(); }
void TForm1::bsSkinComboBox4Change() { m_searchWorkspace->bsSkinComboBox4Change(); }
void TForm1::UpdatePager() { m_searchWorkspace->UpdatePager(); }
void TForm1::GoToPage() { m_searchWorkspace->GoToPage(); }
void TForm1::IndexButClick() { m_searchWorkspace->IndexButClick(); }
void TForm1::BackButClick() { m_searchWorkspace->BackButClick(); }
void TForm1::NextButClick() { m_searchWorkspace->NextButClick(); }
void TForm1::TailButClick() { m_searchWorkspace->TailButClick(); }
void TForm1::ComboBoxPageChange(int index) { m_searchWorkspace->ComboBoxPageChange(index); }

// ---- handed on to the browsing panels ----

void TForm1::LoadCategoryRoot() { m_categoryTree->LoadCategoryRoot(); }
void TForm1::bsSkinTreeView1Expanding(QTreeWidgetItem* node) { m_categoryTree->bsSkinTreeView1Expanding(node); }
void TForm1::bsSkinTreeView1Change(QTreeWidgetItem* node) { m_categoryTree->bsSkinTreeView1Change(node); }
void TForm1::ClearSellers() { m_sellerPanel->ClearSellers(); }
void TForm1::web2BeforeNavigate2(const QString& url, bool* cancel) { m_sellerPanel->web2BeforeNavigate2(url, cancel); }
bool TForm1::ShowShop(bool fromPager) { return m_sellerPanel->ShowShop(fromPager); }
void TForm1::RenderShop() { m_sellerPanel->RenderShop(); }
void TForm1::RenderShopListPage() { m_sellerPanel->RenderShopListPage(); }
void TForm1::RenderShopPicturePage() { m_sellerPanel->RenderShopPicturePage(); }
void TForm1::UpdateShopPager() { m_sellerPanel->UpdateShopPager(); }
void TForm1::bsSkinButtonLabel4Click() { m_sellerPanel->bsSkinButtonLabel4Click(); }
void TForm1::bsSkinButtonLabel1Click() { m_sellerPanel->bsSkinButtonLabel1Click(); }
void TForm1::bsSkinButtonLabel2Click() { m_sellerPanel->bsSkinButtonLabel2Click(); }
void TForm1::bsSkinButtonLabel3Click() { m_sellerPanel->bsSkinButtonLabel3Click(); }
void TForm1::ComboBox1Change(int index) { m_sellerPanel->ComboBox1Change(index); }
void TForm1::ComboBox2Change() { m_sellerPanel->ComboBox2Change(); }
void TForm1::webShopBeforeNavigate2(const QString& url, bool* cancel) { m_sellerPanel->webShopBeforeNavigate2(url, cancel); }
void TForm1::OpenShopItem(int k) { m_sellerPanel->OpenShopItem(k); }
void TForm1::web3DocumentComplete() { m_publishedPages->web3DocumentComplete(); }
void TForm1::web4DocumentComplete() { m_publishedPages->web4DocumentComplete(); }
// clang-format on
