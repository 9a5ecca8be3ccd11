/*
 * Builds the HTML of the seller list and of one seller's shop page, and keeps the SHOP_ITEM
 * records those pages are drawn from. BuildSellerList fills the seller records while writing the
 * list. CopyShopRows fills one record's items from a shop answer, and ShopIdList and
 * ApplyConvertedLinks later add the click links. The two page builders then render that record in
 * list or picture form. Each link in a generated page ends in a two-digit position that
 * ReadLinkAction reads back, and an empty item title marks the end of a page's items.
 */
#include "browse/SellerPages.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <vector>

#include "pages/HtmlSafe.h"
#include "pages/PageHeads.h"

namespace {

// The head of the seller list; the four %s take the text colour. Long pieces
// are one literal split over lines.
// NOLINTBEGIN(bugprone-suspicious-missing-comma)
constexpr std::string_view SellerHeadParts[] = {
    "<head> <meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\" /> <style> "
    ".item{MARGIN: 0px;cursor:pointer;border:1px solid #dddddd;width:242px;padding-top: 7px;padding-right: "
    "4px;padding-bottom: 2px;padding-left: 5px;}a{text-decoration: none;} .mytitle{COLOR:",
    ";DISPLAY: block;TEXT-ALIGN: left;padding-bottom: 2px;float: left;padding-right: 4px;}.mylocal{COLOR:",
    ";DISPLAY: block;TEXT-ALIGN:right;padding-bottom: 2px;}.mycredit{COLOR:",
    ";DISPLAY: block;float: left;padding-top: 2px;}img {border-top-width: 0px;border-right-width: "
    "0px;border-bottom-width: 0px;border-left-width: 0px;}</style> <script language=JavaScript> function "
    "over(mydiv) {mydiv.style.border=\"1px solid #99bbe8\";mydiv.style.background= \"#dfe8f6\";}function "
    "out(mydiv) {mydiv.style.border=\"1px solid #dddddd\";mydiv.style.background= \"\";}</script> "
    "</head><body leftMargin=0  topMargin=0 scroll=\"no\" style=\"color:",
    ";font-size:12px;width:100%; border-width=0;\">",
};
// NOLINTEND(bugprone-suspicious-missing-comma)

// A position as at least two decimal digits (00 to 39).
std::string Position(int i) {
    char buf[16];
    // "%.2d" pads with zeros, so 7 gives "07" and 39 gives "39"; ReadLinkAction reads exactly the
    // last two characters back.
    std::snprintf(buf, sizeof buf, "%.2d", i);
    return buf;
}

// Strict decimal reading of a whole text; nothing for anything else.
bool ReadInt64(std::string_view text, long long& value) {
    if (text.empty()) return false;
    // from_chars rejects leading spaces and '+', and reports out-of-range values as an error; the
    // end check rejects trailing text, so "12a" fails.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

// Items of a shop page, up to the end mark, at most 40.
int ShopItemCount(const SHOP_ITEM& shop) {
    int n = 0;
    // The ShopPageSize bound stops the count on a full page even if no empty title follows it.
    while (n < ShopPageSize && !shop.Items[n].title.empty())
        ++n;
    return n;
}

} // namespace

std::string ColorToHtml(uint8_t red, uint8_t green, uint8_t blue) {
    char buf[16];
    // Each channel is zero-padded, so (255, 0, 16) gives "#FF0010 "; the nine characters plus the
    // terminator fit the buffer.
    std::snprintf(buf, sizeof buf, "#%.2X%.2X%.2X ", red, green, blue);
    return buf;
}

std::string SellerListHead(std::string_view color) {
    std::string head(SellerHeadParts[0]);
    // The colour goes between each pair of consecutive parts, once into each of the four places
    // left open in the head.
    for (size_t k = 1; k < std::size(SellerHeadParts); ++k) {
        head += color;
        head += SellerHeadParts[k];
    }
    return head;
}

void ClearSellers(ASHOP_ITEM& sellers) {
    for (SHOP_ITEM& s : sellers) {
        // Only the page number, nick and items are reset; ShopUrl, Location, CreditIcon and
        // PageCount stay as they were until BuildSellerList or CopyShopRows writes them.
        s.PageNo = 1;
        s.Nick.clear();
        for (int i = 0; i < ShopPageSize; ++i)
            s.Items[i] = ITEM{};
    }
}

std::string BuildSellerList(std::span<const Tbk_Items_Info> items, std::string_view color,
                            ASHOP_ITEM& sellers, int* listed) {
    ClearSellers(sellers);
    // These views point into the nicks of items, which outlive this call.
    std::vector<std::string_view> seen;
    int p = 0;
    std::string page = SellerListHead(color);
    // Distinct nicks are sought only among the first SellerListSize items. With nicks A, B, A, C,
    // records 0 to 2 get A, B and C, the links are "#00" to "#02", and listed is 3.
    const size_t n = std::min<size_t>(items.size(), SellerListSize);
    for (size_t i = 0; i < n && p < SellerListSize; ++i) {
        const Tbk_Items_Info& item = items[i];
        // The first item without a nick ends the list, even if later items have one.
        if (item.nick.empty()) break;
        if (std::find(seen.begin(), seen.end(), item.nick) != seen.end()) continue;
        SHOP_ITEM& s = sellers[p];
        s.Nick = item.nick;
        s.ShopUrl = item.shop_click_url;
        s.CreditIcon = CreditIconUrl(item.seller_credit_score);
        s.Location = item.item_location;

        // p stays below SellerListSize, so the position written here is one ReadLinkAction
        // accepts.
        page += "<a href=\"#" + Position(p) +
                "\"><DIV class=\"item\" onMouseOver=\"over(this)\" onMouseOut=\"out(this)\">";
        page += "<DIV class=\"mytitle\">卖家：" + EscapeMarkup(s.Nick) + "</DIV>";
        page += "<div class=\"mylocal\">地区：" + EscapeMarkup(s.Location) + "</div>";
        page += "<div class=\"mycredit\">信用：</div><img src=\"" + SafeUrl(s.CreditIcon) + "\"/></DIV></a>";
        seen.push_back(item.nick);
        ++p;
    }
    page += "</body>";
    if (listed) *listed = p;
    return page;
}

std::string ShopListPageHtml(const SHOP_ITEM& shop) {
    // These shop-wide values are the same for every item row, so they are prepared once before the
    // loop.
    const std::string shopUrl = SafeUrl(shop.ShopUrl);
    const std::string nick = EscapeMarkup(shop.Nick);
    const std::string location = EscapeMarkup(shop.Location);
    const std::string credit = SafeUrl(shop.CreditIcon);
    std::string page(ListPageHead);
    const int n = ShopItemCount(shop);
    for (int i = 0; i < n; ++i) {
        const ITEM& it = shop.Items[i];
        const std::string pos = Position(i);
        page += "<div class=\"item\" onMouseOver=\"over(this);\" onMouseOut=\"out(this)\"><div class=\"li\">";
        // Both links of an item carry the same position, so a click on the picture or on the title
        // opens the same item.
        page += "<div class=\"div_pic\"><p><a href=\"" + pos + "\"><img src=\"" + SafeUrl(it.pic_url) +
                "_sum.jpg\" /></a></p></div>";
        page += "<div class=\"div_title\"><a href=\"" + pos + "\"><span class=\"div_title1\">" +
                SanitizeMarkup(it.title) + "</span></a>";
        page += "<div class=\"div_nick\"><a href=\"" + shopUrl + "\" target=\"_blank\">" + nick +
                "</a></div></div>";
        page += "<div class=\"div_price\"><span class=\"a\">￥</span><span class=\"b\">" +
                EscapeMarkup(it.price) + "</span></div>";
        page += "<div class=\"div_local\">" + location + "</div>";
        page += "<div class=\"div_30\">30天售出 " + EscapeMarkup(it.volume) + " 件</div>";
        page += "<div class=\"div_credit\"><img src=\"" + credit + "\"/></div>";
        page += "</div></div>";
    }
    page += "</body>";
    return page;
}

// Shows the same item data as ShopListPageHtml with a different layout and picture suffix.
std::string ShopPicturePageHtml(const SHOP_ITEM& shop) {
    const std::string shopUrl = SafeUrl(shop.ShopUrl);
    const std::string nick = EscapeMarkup(shop.Nick);
    const std::string location = EscapeMarkup(shop.Location);
    const std::string credit = SafeUrl(shop.CreditIcon);
    std::string page(PicturePageHead);
    const int n = ShopItemCount(shop);
    for (int i = 0; i < n; ++i) {
        const ITEM& it = shop.Items[i];
        const std::string pos = Position(i);
        page += "<div class=\"li\">";
        page += "<a href=\"" + pos + "\"><div class=\"div_pic\"><p><img src=\"" + SafeUrl(it.pic_url) +
                "_160x160.jpg\" /></p></div></a>";
        page += "<div class=\"div_title\"><a href=\"" + pos + "\">" + SanitizeMarkup(it.title) + "</a></div>";
        page += "<div class=\"div_price\">￥<span class=\"b\">" + EscapeMarkup(it.price) + "</span></div>";
        page += "<div class=\"div_30\">30天已售出 " + EscapeMarkup(it.volume) + " 件</div>";
        page += "<div class=\"div_nick\"><a href=\"" + shopUrl + "\" target=\"_blank\">" + nick +
                "</a><br/><img src=\"" + credit + "\" /></div>";
        page += "<div class=\"div_local\">" + location + "</div>";
        page += "</div>";
    }
    page += "</body>";
    return page;
}

int32_t ShopPageCount(std::string_view total) {
    long long t = 0;
    // Text that is not a number, and totals of zero or less, give no pages.
    if (!ReadInt64(total, t) || t <= 0) return 0;
    // This is a ceiling division: a total of "81" with 40 items per page gives 2 + 1 = 3 pages.
    const long long pages = t / ShopPageSize + (t % ShopPageSize > 0 ? 1 : 0);
    // The cap bounds the page list the pager fills: "999999999" gives 25000000 pages, cut to
    // 10000.
    return static_cast<int32_t>(std::min<long long>(pages, MaxShopPages));
}

// With 40 titled rows whose total is "81", 40 items are copied and PageCount becomes 3. An
// unreadable total with items present still gives PageCount 1.
int CopyShopRows(const ATb_Items_Info& rows, SHOP_ITEM& shop) {
    int n = 0;
    while (n < ShopPageSize && !rows[n].title.empty()) {
        const Tb_Items_Info& row = rows[n];
        ITEM& it = shop.Items[n];
        // Links arrive later through the conversion request; OpenShopItem treats an empty first
        // click_url as not yet converted.
        it.click_url.clear();
        it.title = row.title;
        it.price = row.price;
        it.pic_url = row.pic_url;
        it.num_iid = row.num_iid;
        it.volume = row.volume;
        ++n;
    }
    // The end mark, and nothing of an earlier, longer page left behind it.
    for (int i = n; i <= ShopPageSize; ++i)
        shop.Items[i] = ITEM{};
    // Without items the answer's rows hold nothing of this answer to count from.
    shop.PageCount = n == 0 ? 0 : std::max(1, ShopPageCount(rows[0].total_results));
    return n;
}

std::string ShopIdList(const SHOP_ITEM& shop) {
    std::string ids;
    for (int i = 0; i < ShopPageSize; ++i) {
        // Skipped entries leave no gap, so items with ids 11 and 12 give "11,12,".
        if (shop.Items[i].title.empty()) continue;
        ids += shop.Items[i].num_iid;
        ids += ',';
    }
    return ids;
}

void ApplyConvertedLinks(const ATbk_Items_Convert_Info& rows, SHOP_ITEM& shop) {
    for (int i = 0; i < ShopPageSize; ++i) {
        ITEM& it = shop.Items[i];
        if (it.title.empty()) continue;
        // The rows end at the first one without num_iid. An item with no matching row keeps the
        // empty link CopyShopRows gave it.
        for (int r = 0; r < ShopPageSize && !rows[r].num_iid.empty(); ++r) {
            if (rows[r].num_iid == it.num_iid) {
                it.click_url = rows[r].click_url;
                break;
            }
        }
    }
}

LinkAction ReadLinkAction(std::string_view url) {
    LinkAction a;
    // Addresses shorter than two characters get the default action: cancelled, no position.
    if (url.size() < 2) return a;
    const std::string_view tail = url.substr(url.size() - 2);
    // This check comes first, since "nk" is not two digits and would otherwise be cancelled.
    if (tail == "nk") {
        a.pass = true;
        return a;
    }
    // A tail of "07" gives 7; "45" is not below SellerListSize and stays -1, as does any non-digit
    // tail.
    if (tail[0] >= '0' && tail[0] <= '9' && tail[1] >= '0' && tail[1] <= '9') {
        const int n = (tail[0] - '0') * 10 + (tail[1] - '0');
        if (n < SellerListSize) a.position = n;
    }
    return a;
}
