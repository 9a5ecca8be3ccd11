// The seller list and the seller shop view: a click in the list shows that
// seller's shop page by page; an item click opens its converted click link.
#include <QBoxLayout>
#include <QUrl>

#include "browse/BrowseCommon.h"
#include "browse/SellerPages.h"
#include "pages/PagerRule.h"
#include "service/Request.h"
#include "service/Taobao_Items.h"
#include "service/Taobaoke_Items_Convert.h"
#include "shell/Unit1.h"
#include "ui/BlockingRequest.h"
#include "ui/CaptionBar.h"
#include "ui/MyScrollBar.h"
#include "ui/Platform.h"
#include "ui/web/WebBrowser.h"

bool IsOutsideUrl(const std::string& url) {
    const QUrl u(QString::fromStdString(url), QUrl::StrictMode);
    const QString scheme = u.scheme().toLower();
    return u.isValid() && (scheme == "http" || scheme == "https") && !u.host().isEmpty();
}

void OpenOutside(const std::string& url) {
    if (IsOutsideUrl(url)) TPlatform::Instance().ShellOpen(QString::fromStdString(url));
}

void TForm1::ClearSellers() {
    ::ClearSellers(m_sellers);
}

namespace {

// The record after the list's 40: the shop on screen keeps its seller there
// when the list is rebuilt beneath it.
constexpr int ShownShopSlot = SellerListSize;
constexpr int ShopSlots = SellerListSize + 1;

} // namespace

void TForm1::RenderSellerList() {
    std::span<const Tbk_Items_Info> items;
    const int current = bsSkinTabControl1->currentIndex();
    if (current >= 0 && current < static_cast<int>(m_tabs.size())) items = m_tabs[current]->Items;
    const QColor c = m_activeFontColor.toRgb();
    // The shop on screen stays, with its pager and item links, until the
    // category page is chosen; the rebuild empties the record it came from.
    const bool keepShop = !Panel9->isHidden() && CurrentSeller();
    SHOP_ITEM shown;
    if (keepShop) shown = *CurrentSeller();
    const std::string page = BuildSellerList(items, ColorToHtml(c.red(), c.green(), c.blue()), m_sellers);
    if (keepShop) {
        m_sellers[ShownShopSlot] = std::move(shown);
        m_seller = ShownShopSlot;
    } else {
        m_seller = -1;
    }
    WriteHtml(web2, page);
}

void TForm1::web2BeforeNavigate2(const QString& url, bool* cancel) {
    const LinkAction a = ReadLinkAction(url.toStdString());
    if (a.pass) return;
    *cancel = true;
    if (a.position < 0) return;
    // A shop on screen stays the one its pager and item links act on when the
    // new seller's shop cannot be shown.
    const int32_t shown = Panel9->isVisible() ? m_seller : -1;
    m_seller = a.position;
    if (!ShowShop(false) && shown >= 0) m_seller = shown;
}

SHOP_ITEM* TForm1::CurrentSeller() {
    return m_seller >= 0 && m_seller < ShopSlots ? &m_sellers[static_cast<size_t>(m_seller)] : nullptr;
}

bool TForm1::ShowShop(bool fromPager) {
    SHOP_ITEM* seller = CurrentSeller();
    if (!seller) return false;
    SHOP_ITEM& s = *seller;
    MyScrollBar1->ResetPos();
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
                this, m_captionBar, [this] { Taobao_Items1->Abort(); },
                [&] { return Taobao_Items1->Fetch(cond, names, rows); });
        }
        // A page the shop no longer has: the pager stays on the page shown
        // rather than on an empty one it could not leave.
        if (ok && fromPager && (*rows)[0].title.empty()) ok = false;
        if (!ok) {
            // The page still shown is measured again, so its bar comes back.
            if (fromPager || Panel9->isVisible()) MyScrollBar1->UpdateRange();
            // A request cut short by quitting is no failure to show.
            if (!fromPager && !Taobao_Items1->IsAborted()) OpenOutside(s.ShopUrl);
            return false;
        }
        CopyShopRows(*rows, s);
    }
    RenderShop();
    UpdateShopPager();
    Panel9->show();
    Button1->hide();
    return true;
}

void TForm1::RenderShop() {
    if (ComboBox2->currentIndex() == 0)
        RenderShopListPage();
    else
        RenderShopPicturePage();
}

void TForm1::RenderShopListPage() {
    const SHOP_ITEM* s = CurrentSeller();
    if (!s) return;
    WriteHtml(webShop, ShopListPageHtml(*s));
    MyScrollBar1->setValue(0);
}

void TForm1::RenderShopPicturePage() {
    const SHOP_ITEM* s = CurrentSeller();
    if (!s) return;
    WriteHtml(webShop, ShopPicturePageHtml(*s));
    MyScrollBar1->setValue(0);
}

void TForm1::UpdateShopPager() {
    const SHOP_ITEM* s = CurrentSeller();
    if (!s) return;
    const PagerState state = PagerFor(s->PageNo, s->PageCount);
    bsSkinButtonLabel4->setEnabled(state.first);
    bsSkinButtonLabel1->setEnabled(state.previous);
    bsSkinButtonLabel2->setEnabled(state.next);
    bsSkinButtonLabel3->setEnabled(state.last);
    ComboBox1->clear();
    for (int32_t p = 1; p <= state.pageCount; ++p)
        ComboBox1->addItem(QString::number(p));
    ComboBox1->setCurrentIndex(state.currentIndex);
}

void TForm1::GoToShopPage(int32_t pageNo) {
    SHOP_ITEM* seller = CurrentSeller();
    if (!seller) return;
    SHOP_ITEM& s = *seller;
    const int32_t before = s.PageNo;
    s.PageNo = pageNo;
    if (!ShowShop(true)) {
        s.PageNo = before;
        ComboBox1->setCurrentIndex(before - 1); // the list shows the page still on screen
    }
}

void TForm1::bsSkinButtonLabel4Click() {
    GoToShopPage(1);
}

void TForm1::bsSkinButtonLabel1Click() {
    if (const SHOP_ITEM* s = CurrentSeller()) GoToShopPage(s->PageNo - 1);
}

void TForm1::bsSkinButtonLabel2Click() {
    if (const SHOP_ITEM* s = CurrentSeller()) GoToShopPage(s->PageNo + 1);
}

void TForm1::bsSkinButtonLabel3Click() {
    if (const SHOP_ITEM* s = CurrentSeller()) GoToShopPage(s->PageCount);
}

void TForm1::ComboBox1Change(int index) {
    if (index >= 0) GoToShopPage(index + 1);
}

void TForm1::ComboBox2Change() {
    RenderShop();
}

void TForm1::webShopBeforeNavigate2(const QString& url, bool* cancel) {
    const LinkAction a = ReadLinkAction(url.toStdString());
    if (a.pass) return;
    *cancel = true;
    if (a.position >= 0) OpenShopItem(a.position);
}

void TForm1::OpenShopItem(int k) {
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
            this, m_captionBar, [this] { Taobaoke_Items_Convert1->Abort(); },
            [&] { return Taobaoke_Items_Convert1->Fetch(cond, Tbk_Items_Convert_Info{}, rows); });
        if (ok) {
            ApplyConvertedLinks(*rows, s);
            link = s.Items[k].click_url;
        }
    }
    // No usable link (none, or not a web address): the seller's shop instead.
    if (!IsOutsideUrl(link)) link = s.ShopUrl;
    if (!IsOutsideUrl(link)) return;
    webShop->Open(QString::fromStdString(link));
}

void TForm1::HideShop() {
    Panel9->hide();
    Button1->show();
}
