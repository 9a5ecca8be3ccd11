// The seller list behind the result page shown, and one seller's shop: a
// click in the list shows that seller's shop page by page; an item click
// opens its converted click link.
#pragma once

#include <QColor>
#include <QObject>

#include <cstdint>
#include <span>

#include "browse/Seller.h"
#include "service/Records.h"

class QComboBox;
class QPushButton;
class QWidget;
class TMyScrollBar;
class TTaobao_Items;
class TTaobaoke_Items_Convert;
class TWebBrowser;

// The window's controls the panel works with, named as the window names
// them. None is owned.
struct TSellerControls {
    QWidget* window = nullptr; // waits while a shop page or links are fetched
    QWidget* usable = nullptr; // stays usable meanwhile (the caption)
    TWebBrowser* web2 = nullptr;
    QColor textColor; // of the seller list
    // the shop area, its view and its footer
    QWidget* Panel9 = nullptr;
    QPushButton* Button1 = nullptr; // hidden while a shop is shown
    TWebBrowser* webShop = nullptr;
    TMyScrollBar* MyScrollBar1 = nullptr;
    QComboBox* ComboBox1 = nullptr; // page number
    QComboBox* ComboBox2 = nullptr; // display mode
    QPushButton *bsSkinButtonLabel4 = nullptr, *bsSkinButtonLabel1 = nullptr, *bsSkinButtonLabel2 = nullptr,
                *bsSkinButtonLabel3 = nullptr;
};

class TSellerPanel : public QObject {
    Q_OBJECT
public:
    TSellerPanel(const TSellerControls& controls, TTaobao_Items& shopItems, TTaobaoke_Items_Convert& convert,
                 QObject* parent);

    // ---- seller list ----
    // Rebuilds the sellers from the items of the result page shown.
    void RenderSellerList(std::span<const Tbk_Items_Info> items);
    void ClearSellers();
    void web2BeforeNavigate2(const QString& url, bool* cancel);
    SHOP_ITEM* CurrentSeller(); // the record of m_seller, nullptr when there is none
    const ASHOP_ITEM& Sellers() const { return m_sellers; }
    int32_t Seller() const { return m_seller; }

    // ---- seller shop ----
    bool ShowShop(bool fromPager);
    void RenderShop();
    void RenderShopListPage();
    void RenderShopPicturePage();
    void UpdateShopPager();
    void GoToShopPage(int32_t pageNo); // a pager action: request the page, keep the old one on failure
    void bsSkinButtonLabel4Click();
    void bsSkinButtonLabel1Click();
    void bsSkinButtonLabel2Click();
    void bsSkinButtonLabel3Click();
    void ComboBox1Change(int index);
    void ComboBox2Change();
    void webShopBeforeNavigate2(const QString& url, bool* cancel);
    void OpenShopItem(int k);
    void HideShop();

private:
    TSellerControls m_c;
    TTaobao_Items& m_shopItems;
    TTaobaoke_Items_Convert& m_convert;
    ASHOP_ITEM m_sellers;
    int32_t m_seller = -1; // seller whose shop was last asked for; -1 before any
};
