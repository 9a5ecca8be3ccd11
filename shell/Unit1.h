// The main window: every control and component of the layout, start-up and
// shut-down, the window's chrome and messages, and where the search workspace
// (search/) and the browsing panels (browse/) meet. The features keep their
// own state; the window binds its controls' events to its handlers, which
// hand the work on.
#pragma once

#include <QColor>
#include <QList>
#include <QMetaObject>
#include <QPixmap>
#include <QWidget>

#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QSpinBox;
class QTabBar;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TCaptionBar;
class TCategoryTree;
class TMyScrollBar;
class TMyUpdate;
class TOK;
class TPictureButton;
class TPublishedPages;
class TSearchWorkspace;
class TSellerPanel;
class TTaobao_Itemcats;
class TTaobao_Items;
class TTaobaoke_Items;
class TTaobaoke_Items_Convert;
class TUpdateWindowLink;
class TWebBrowser;
struct Tbk_Items_Cond;

class TForm1 : public QWidget {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void changeEvent(QEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    // ===== layout (Layout.cpp) =====
    void LoadSkin();
    void BuildLayout();
    void BuildFilterBar();
    void BuildWorkArea();
    void BuildShopArea();
    void BuildNotebook();
    void BuildMenus();
    void ConnectHandlers(); // binds every control's events to its handler

    // ===== start-up and the views (Unit1.cpp) =====
    void FormCreate();
    void HookScrollBars();
    void LoadCategoryRoot();
    void SetDefaultFilters();
    void CenterWindow();
    void PrepareViews();
    static QString EmptyPage();
    void HoldCounterForFirstPage(); // the visit waits for the first result page
    void ResumeCounter();

    // ===== window chrome and messages =====
    void Image1Click();
    void Image2Click();
    void bsSkinLinkLabel1Click();
    void WMUpdateDone();
    void WMUpdateFailed();
    void WMSysMenuPopup();
    void N2Click();
    void N3Click();
    void N4Click();
    void bsBusinessSkinForm1Minimize();
    void bsBusinessSkinForm1Restore();
    bool ApplicationEvents1Message(QObject* target, QEvent* event);

    // ===== the search workspace (search/), handed on =====
    void StartSearch();
    void Button1Click();
    void bsSkinLinkImage1Click();
    void bsSkinComboBoxEx3Change();
    void NormalizeFilters();
    bool FindTab(int& index);
    void AddKeywordHistory();
    void EnableFilterBar(bool on);
    void RunSearch(Tbk_Items_Cond cond);
    void WMSearchDone();
    void WMSearchFailed();
    void StoreSearchResult();
    void CopyResultsToTab();
    void ShowTab(int index);
    void bsSkinTabControl1Change();
    bool bsSkinTabControl1Close(int index);
    void bsSkinTabControl1ContextPopup(const QPoint& pos);
    void bsSkinTabControl1MouseDown(Qt::MouseButton button, bool doubleClick, const QPoint& pos);
    void N6Click();
    void MenuItem1Click();
    void RenderResults();
    void RenderListPage();
    void RenderPicturePage();
    void bsSkinComboBox4Change();
    void UpdatePager();
    void GoToPage();
    void IndexButClick();
    void BackButClick();
    void NextButClick();
    void TailButClick();
    void ComboBoxPageChange(int index);

    // ===== the browsing panels (browse/), handed on =====
    void bsSkinTreeView1Expanding(QTreeWidgetItem* node);
    void bsSkinTreeView1Change(QTreeWidgetItem* node);
    void RenderSellerList();
    void ClearSellers();
    void web2BeforeNavigate2(const QString& url, bool* cancel);
    bool ShowShop(bool fromPager);
    void RenderShop();
    void RenderShopListPage();
    void RenderShopPicturePage();
    void UpdateShopPager();
    void bsSkinButtonLabel4Click();
    void bsSkinButtonLabel1Click();
    void bsSkinButtonLabel2Click();
    void bsSkinButtonLabel3Click();
    void ComboBox1Change(int index);
    void ComboBox2Change();
    void webShopBeforeNavigate2(const QString& url, bool* cancel);
    void OpenShopItem(int k);
    void bsSkinNotebook1PageChanged(int index);
    void web3DocumentComplete();
    void web4DocumentComplete();

    // ===== controls =====
    QWidget* m_client = nullptr;         // the 944 x 673 client area under the caption
    TCaptionBar* m_captionBar = nullptr; // the skinned caption
    QColor m_activeFontColor;            // skin: active font colour of the tab section
    QWidget *Panel3 = nullptr, *Panel5 = nullptr, *Panel2 = nullptr, *Panel4 = nullptr;
    QTabWidget* bsSkinNotebook1 = nullptr;
    QTreeWidget* bsSkinTreeView1 = nullptr;
    TWebBrowser *web2 = nullptr, *web3 = nullptr, *web4 = nullptr;
    TMyScrollBar *ScrollBar2 = nullptr, *ScrollBar3 = nullptr, *ScrollBar4 = nullptr;
    QWidget* Panel6 = nullptr;
    QWidget* Panel1 = nullptr; // work area
    QWidget* Panel9 = nullptr; // seller shop area, hidden at start
    TWebBrowser* webCount = nullptr;
    QPushButton* Button1 = nullptr;

    // filter bar
    QWidget* bsSkinPanel1 = nullptr;
    QLabel *bsSkinStdLabel1 = nullptr, *bsSkinStdLabel2 = nullptr, *bsSkinStdLabel3 = nullptr,
           *bsSkinStdLabel4 = nullptr;
    QComboBox* bsSkinComboBox1 = nullptr;   // keyword, editable
    QComboBox* bsSkinComboBoxEx3 = nullptr; // sort order pictures
    QSpinBox *bsSkinSpinEdit1 = nullptr, *bsSkinSpinEdit2 = nullptr;
    QCheckBox* bsSkinCheckRadioBox1 = nullptr;
    TPictureButton* bsSkinLinkImage1 = nullptr;
    QComboBox *bsSkinComboBoxEx1 = nullptr, *bsSkinComboBoxEx2 = nullptr; // credit pictures
    QComboBox* bsSkinComboBox3 = nullptr;                                 // region
    QComboBox* bsSkinComboBox4 = nullptr;                                 // display mode
    TPictureButton *Image1 = nullptr, *Image2 = nullptr;

    // result tabs: the strip and the one page under it
    QTabBar* bsSkinTabControl1 = nullptr;
    QWidget* bsSkinTabControl1Page = nullptr;
    TWebBrowser* web = nullptr;
    TMyScrollBar* ScrollBar = nullptr;
    QWidget* Panel8 = nullptr;

    // footer
    QWidget* Panel7 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* bsSkinLinkLabel1 = nullptr;
    QPushButton *IndexBut = nullptr, *BackBut = nullptr, *NextBut = nullptr, *TailBut = nullptr;
    QComboBox* ComboBoxPage = nullptr;

    // seller shop area
    QWidget* Panel10 = nullptr;
    QComboBox* ComboBox2 = nullptr; // display mode of the shop
    QPushButton *bsSkinButtonLabel4 = nullptr, *bsSkinButtonLabel1 = nullptr, *bsSkinButtonLabel2 = nullptr,
                *bsSkinButtonLabel3 = nullptr;
    QComboBox* ComboBox1 = nullptr; // shop page number
    QWidget* Panel11 = nullptr;
    TWebBrowser* webShop = nullptr;
    TMyScrollBar* MyScrollBar1 = nullptr;
    QLabel *ShopSiteLabel = nullptr, *ShopSiteLink = nullptr, *ShopContactLabel = nullptr,
           *ShopBillLink = nullptr; // left side of the shop footer

    // picture lists
    QList<QPixmap> ImageList1, ImageList2, ImageList3, bsPngImageList1;

    // menus
    QMenu* bsSkinPopupMenu2 = nullptr; // window menu
    QAction *N2 = nullptr, *N3 = nullptr, *N5 = nullptr, *N4 = nullptr;
    QMenu* bsSkinPopupMenu3 = nullptr; // result-tab menu
    QAction *N6 = nullptr, *MenuItem1 = nullptr;

    // ===== components =====
    std::unique_ptr<TTaobaoke_Items> Taobaoke_Items1;
    std::unique_ptr<TTaobao_Itemcats> Taobao_Itemcats1;
    std::unique_ptr<TTaobao_Items> Taobao_Items1;
    std::unique_ptr<TTaobaoke_Items_Convert> Taobaoke_Items_Convert1;
    std::unique_ptr<TOK> ok1;
    std::unique_ptr<TMyUpdate> MyUpdate1;
    std::unique_ptr<TUpdateWindowLink> m_updateLink; // the update's way to this window

    // ===== features, children of the window =====
    TSearchWorkspace* m_searchWorkspace = nullptr;
    TCategoryTree* m_categoryTree = nullptr;
    TSellerPanel* m_sellerPanel = nullptr;
    TPublishedPages* m_publishedPages = nullptr;

    QMetaObject::Connection m_counterWait;
    const QEvent* m_lastWheel = nullptr; // a wheel event propagating to parents counts once
    ulong m_lastWheelTime = 0;
};
