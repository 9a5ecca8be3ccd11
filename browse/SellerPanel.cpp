#include "browse/SellerPanel.h"

#include <QComboBox>
#include <QPushButton>

#include "browse/SellerPages.h"
#include "pages/PagerRule.h"
#include "service/Request.h"
#include "service/Taobao_Items.h"
#include "service/Taobaoke_Items_Convert.h"
#include "ui/BlockingRequest.h"
#include "ui/MyScrollBar.h"
#include "ui/OutsideUrl.h"
#include "ui/web/WebBrowser.h"

TSellerPanel::TSellerPanel(const TSellerControls& controls, TTaobao_Items& shopItems,
                           TTaobaoke_Items_Convert& convert, QObject* parent)
    : QObject(parent), m_c(controls), m_shopItems(shopItems), m_convert(convert) {
    setObjectName(QStringLiteral("SellerPanel"));
}

void TSellerPanel::ClearSellers() {
    ::ClearSellers(m_sellers);
}

namespace {

// The record after the list's 40: the shop on screen keeps its seller there
// when the list is rebuilt beneath it.
constexpr int ShownShopSlot = SellerListSize;
constexpr int ShopSlots = SellerListSize + 1;

} // namespace

void TSellerPanel::RenderSellerList(std::span<const Tbk_Items_Info> items) {
    const QColor c = m_c.textColor.toRgb();
    // The shop on screen stays, with its pager and item links, until the
    // category page is chosen; the rebuild empties the record it came from.
    const bool keepShop = !m_c.Panel9->isHidden() && CurrentSeller();
    SHOP_ITEM shown;
    if (keepShop) shown = *CurrentSeller();
    const std::string page = BuildSellerList(items, ColorToHtml(c.red(), c.green(), c.blue()), m_sellers);
    if (keepShop) {
        m_sellers[ShownShopSlot] = std::move(shown);
        m_seller = ShownShopSlot;
    } else {
        m_seller = -1;
    }
    WriteHtml(m_c.web2, page);
}

void TSellerPanel::web2BeforeNavigate2(const QString& url, bool* cancel) {
    const LinkAction a = ReadLinkAction(url.toStdString());
    if (a.pass) return;
    *cancel = true;
    if (a.position < 0) return;
    // A shop on screen stays the one its pager and item links act on when the
    // new seller's shop cannot be shown.
    const int32_t shown = m_c.Panel9->isVisible() ? m_seller : -1;
    m_seller = a.position;
    if (!ShowShop(false) && shown >= 0) m_seller = shown;
}

SHOP_ITEM* TSellerPanel::CurrentSeller() {
    return m_seller >= 0 && m_seller < ShopSlots ? &m_sellers[static_cast<size_t>(m_seller)] : nullptr;
}

bool TSellerPanel::ShowShop(bool fromPager) {
    SHOP_ITEM* seller = CurrentSeller();
    if (!seller) return false;
    SHOP_ITEM& s = *seller;
    m_c.MyScrollBar1->ResetPos();
    if (s.Items[0].title.empty() || fromPager) {
        const ATb_Items_Info* rows = nullptr;
        bool ok = false;
        if (!s.Nick.empty()) {
            Tb_Items_Cond cond;
            cond.pid = PublisherId;
            cond.url = ServerUrl + TbItemsPath;
            cond.nicks = s.Nick;
            cond.page_no = std::to_string(s.PageNo);
            cond.order_by = "volume";
            Tb_Items_Info names;
            names.desc = "no";
            ok = RunBlockingRequest(
                m_c.window, m_c.usable, [this] { m_shopItems.Abort(); },
                [&] { return m_shopItems.Fetch(cond, names, rows); });
        }
        // A page the shop no longer has: the pager stays on the page shown
        // rather than on an empty one it could not leave.
        if (ok && fromPager && (*rows)[0].title.empty()) ok = false;
        if (!ok) {
            // The page still shown is measured again, so its bar comes back.
            if (fromPager || m_c.Panel9->isVisible()) m_c.MyScrollBar1->UpdateRange();
            // A request cut short by quitting is no failure to show.
            if (!fromPager && !m_shopItems.IsAborted()) OpenOutside(s.ShopUrl);
            return false;
        }
        CopyShopRows(*rows, s);
    }
    RenderShop();
    UpdateShopPager();
    m_c.Panel9->show();
    m_c.Button1->hide();
    return true;
}

void TSellerPanel::RenderShop() {
    if (m_c.ComboBox2->currentIndex() == 0)
        RenderShopListPage();
    else
        RenderShopPicturePage();
}

void TSellerPanel::RenderShopListPage() {
    const SHOP_ITEM* s = CurrentSeller();
    if (!s) return;
    WriteHtml(m_c.webShop, ShopListPageHtml(*s));
    m_c.MyScrollBar1->setValue(0);
}

void TSellerPanel::RenderShopPicturePage() {
    const SHOP_ITEM* s = CurrentSeller();
    if (!s) return;
    WriteHtml(m_c.webShop, ShopPicturePageHtml(*s));
    m_c.MyScrollBar1->setValue(0);
}

void TSellerPanel::UpdateShopPager() {
    const SHOP_ITEM* s = CurrentSeller();
    if (!s) return;
    const PagerState state = PagerFor(s->PageNo, s->PageCount);
    m_c.bsSkinButtonLabel4->setEnabled(state.first);
    m_c.bsSkinButtonLabel1->setEnabled(state.previous);
    m_c.bsSkinButtonLabel2->setEnabled(state.next);
    m_c.bsSkinButtonLabel3->setEnabled(state.last);
    m_c.ComboBox1->clear();
    for (int32_t p = 1; p <= state.pageCount; ++p)
        m_c.ComboBox1->addItem(QString::number(p));
    m_c.ComboBox1->setCurrentIndex(state.currentIndex);
}

void TSellerPanel::GoToShopPage(int32_t pageNo) {
    SHOP_ITEM* seller = CurrentSeller();
    if (!seller) return;
    SHOP_ITEM& s = *seller;
    const int32_t before = s.PageNo;
    s.PageNo = pageNo;
    if (!ShowShop(true)) {
        s.PageNo = before;
        m_c.ComboBox1->setCurrentIndex(before - 1); // the list shows the page still on screen
    }
}

void TSellerPanel::bsSkinButtonLabel4Click() {
    GoToShopPage(1);
}

void TSellerPanel::bsSkinButtonLabel1Click() {
    if (const SHOP_ITEM* s = CurrentSeller()) GoToShopPage(s->PageNo - 1);
}

void TSellerPanel::bsSkinButtonLabel2Click() {
    if (const SHOP_ITEM* s = CurrentSeller()) GoToShopPage(s->PageNo + 1);
}

void TSellerPanel::bsSkinButtonLabel3Click() {
    if (const SHOP_ITEM* s = CurrentSeller()) GoToShopPage(s->PageCount);
}

void TSellerPanel::ComboBox1Change(int index) {
    if (index >= 0) GoToShopPage(index + 1);
}

void TSellerPanel::ComboBox2Change() {
    RenderShop();
}

void TSellerPanel::webShopBeforeNavigate2(const QString& url, bool* cancel) {
    const LinkAction a = ReadLinkAction(url.toStdString());
    if (a.pass) return;
    *cancel = true;
    if (a.position >= 0) OpenShopItem(a.position);
}

void TSellerPanel::OpenShopItem(int k) {
    SHOP_ITEM* seller = CurrentSeller();
    if (!seller || k < 0 || k >= ShopPageSize) return;
    SHOP_ITEM& s = *seller;
    std::string link;
    if (!s.Items[0].click_url.empty()) {
        link = s.Items[k].click_url;
    } else {
        Tbk_Items_Convert_Cond cond;
        cond.pid = PublisherId;
        cond.url = ServerUrl + TbkItemsConvertPath;
        cond.num_iids = ShopIdList(s);
        const ATbk_Items_Convert_Info* rows = nullptr;
        bool ok = false;
        ok = RunBlockingRequest(
            m_c.window, m_c.usable, [this] { m_convert.Abort(); },
            [&] { return m_convert.Fetch(cond, Tbk_Items_Convert_Info{}, rows); });
        if (ok) {
            ApplyConvertedLinks(*rows, s);
            link = s.Items[k].click_url;
        }
    }
    // No usable link (none, or not a web address): the seller's shop instead.
    if (!IsOutsideUrl(link)) link = s.ShopUrl;
    if (!IsOutsideUrl(link)) return;
    m_c.webShop->Open(QString::fromStdString(link));
}

void TSellerPanel::HideShop() {
    m_c.Panel9->hide();
    m_c.Button1->show();
}
