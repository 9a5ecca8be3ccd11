/*
 * Builds the HTML result pages of a tab. BuildPage starts from a page head and turns each item
 * into a SafeItem, whose fields are already made safe. It hands each SafeItem to a lambda for the
 * display mode, which fills HTML templates through Append. The list and picture pages differ only
 * in their head and templates, and BuildResultPage chooses between them.
 */
#include "search/ResultPages.h"

#include "pages/HtmlSafe.h"
#include "pages/PageHeads.h"

#include <initializer_list>
#include <string_view>

namespace {

// Appends fmt with each "%s" or "%d" replaced by the next argument, in order.
void Append(std::string& out, std::string_view fmt, std::initializer_list<std::string_view> args) {
    // Arguments are inserted as given, with no number formatting, so "%d" also takes a string.
    // Placeholders left after the arguments run out stay literal, and extra arguments are ignored.
    // There is no "%%" escape: "%%s" gives '%' followed by the argument.
    auto arg = args.begin();
    size_t i = 0;
    while (i < fmt.size()) {
        if (fmt[i] == '%' && i + 1 < fmt.size() && (fmt[i + 1] == 's' || fmt[i + 1] == 'd') &&
            arg != args.end()) {
            out += *arg++;
            i += 2;
        } else {
            out += fmt[i++];
        }
    }
}

// The values of one item as they go into the page.
struct SafeItem {
    // Addresses go through SafeUrl and are empty when refused. The title goes through
    // SanitizeMarkup, so its inline tags survive, and other text goes through EscapeMarkup. The
    // index is the item's zero-based position, passed to OnPic.
    std::string index, pic, click, title, shop, nick, price, location, volume, icon;
    SafeItem(int i, const Tbk_Items_Info& item)
        : index(std::to_string(i)), pic(SafeUrl(item.pic_url)), click(SafeUrl(item.click_url)),
          title(SanitizeMarkup(item.title)), shop(SafeUrl(item.shop_click_url)),
          nick(EscapeMarkup(item.nick)), price(EscapeMarkup(item.price)),
          location(EscapeMarkup(item.item_location)), volume(EscapeMarkup(item.volume)),
          icon(EscapeMarkup(CreditIconUrl(item.seller_credit_score))) {}
};

// Stops at the first item without a title and never goes past TabItemCount. If Items[3].title is
// empty, the page holds items 0 to 2 even when later ones have titles. The reserve assumes about
// 1200 bytes per item.
template <class Fragments> std::string BuildPage(const TAB& tab, const char* head, Fragments fragments) {
    std::string page = head;
    page.reserve(page.size() + 1200 * TabItemCount);
    for (int i = 0; i < TabItemCount; ++i) {
        const Tbk_Items_Info& item = tab.Items[i];
        if (item.title.empty()) break;
        fragments(page, SafeItem(i, item));
    }
    page += "</body>";
    return page;
}

} // namespace

std::string BuildListPage(const TAB& tab) {
    return BuildPage(tab, ListPageHead, [](std::string& p, const SafeItem& v) {
        Append(
            p,
            R"HTML(<div class="item" onMouseOver="over(this);" onMouseOut="out(this)"><div class="li">)HTML",
            {});
        // The list page asks for the "_sum.jpg" form of the picture, and the picture page (below)
        // for "_160x160.jpg".
        Append(p, R"HTML(<div class="div_pic" onClick="OnPic(%d)"><p><img src="%s_sum.jpg" /></p></div>)HTML",
               {v.index, v.pic});
        Append(
            p,
            R"HTML(<div class="div_title"><a id="click_url" href="%s" target="_blank"><span class="div_title1">%s</span></a>)HTML",
            {v.click, v.title});
        Append(p, R"HTML(<div class="div_nick"><a href="%s" target="_blank">%s</a></div></div>)HTML",
               {v.shop, v.nick});
        Append(p,
               R"HTML(<div class="div_price"><span class="a">￥</span><span class="b">%s</span></div>)HTML",
               {v.price});
        Append(p, R"HTML(<div class="div_local">%s</div>)HTML", {v.location});
        Append(p, R"HTML(<div class="div_30">30天售出 %s 件</div>)HTML", {v.volume});
        Append(p, R"HTML(<div class="div_credit"><img src="%s"/></div>)HTML", {v.icon});
        Append(p, R"HTML(</div></div>)HTML", {});
    });
}

std::string BuildPicturePage(const TAB& tab) {
    return BuildPage(tab, PicturePageHead, [](std::string& p, const SafeItem& v) {
        Append(p, R"HTML(<div class="li">)HTML", {});
        Append(
            p,
            R"HTML(<div class="div_pic" onclick="OnPic(%d)"><p><img src="%s_160x160.jpg" /></p></div>)HTML",
            {v.index, v.pic});
        Append(p,
               R"HTML(<div class="div_title"><a id="click_url" href="%s" target="_blank">%s</a></div>)HTML",
               {v.click, v.title});
        Append(p, R"HTML(<div class="div_price">￥<span class="b">%s</span></div>)HTML", {v.price});
        Append(p, R"HTML(<div class="div_30">30天已售出 %s 件</div>)HTML", {v.volume});
        Append(
            p,
            R"HTML(<div class="div_nick"><a href="%s" target="_blank">%s</a><br /><img src="%s" /></div>)HTML",
            {v.shop, v.nick, v.icon});
        Append(p, R"HTML(<div class="div_local">%s</div>)HTML", {v.location});
        Append(p, R"HTML(</div>)HTML", {});
    });
}

// Mode 1 is the list; every other value, including 0 and negatives, gives the picture page.
std::string BuildResultPage(const TAB& tab, int displayMode) {
    return displayMode == 1 ? BuildListPage(tab) : BuildPicturePage(tab);
}
