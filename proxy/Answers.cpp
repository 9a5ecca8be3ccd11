/*
 * Builds the XML answers of the proxy's calls from catalogue items, sellers and categories. XmlOut
 * writes nested elements into one string and escapes leaf text. Each answer includes only the
 * fields the request names that are also on a fixed list of known names, in the order the request
 * gives them. FinishXml then adds the XML declaration and, for GBK, converts the UTF-8 body. The
 * click, shop and picture links are built from the context's base URL.
 */
#include "proxy/Answers.h"

#include <algorithm>
#include <functional>
#include <optional>

#include "service/Text.h"

namespace proxy {

namespace {

// Appends tags to one string, with no attributes or indentation, and nothing checks that Open and
// Close pair up. Callers close elements in the reverse order of opening.
class XmlOut {
public:
    void Open(std::string_view name) {
        m_out += '<';
        m_out += name;
        m_out += '>';
    }
    void Close(std::string_view name) {
        m_out += "</";
        m_out += name;
        m_out += '>';
    }
    // Only the text is escaped; the element names are written as given, so they must already be
    // valid names.
    void Leaf(std::string_view name, std::string_view text) {
        Open(name);
        m_out += EscapeMarkup(text);
        Close(name);
    }
    // Moves the built text out instead of copying it, so it is called once, after the outermost
    // Close.
    std::string Take() { return std::move(m_out); }

private:
    std::string m_out;
};

const char* Bool(bool b) {
    return b ? "true" : "false";
}

// Requested names we know, in the order requested; all of them when none is given.
std::vector<std::string> Selected(const std::vector<std::string>& requested,
                                  const std::vector<std::string>& known) {
    // An empty request means every known field in the known order. Otherwise unknown names are
    // dropped and repeats are kept once: a request of price, x, price, nick gives price, nick.
    if (requested.empty()) return known;
    std::vector<std::string> out;
    for (const auto& name : requested)
        if (std::find(known.begin(), known.end(), name) != known.end() &&
            std::find(out.begin(), out.end(), name) == out.end())
            out.push_back(name);
    return out;
}

// Gives one field of an item for the taobaoke answers, or nullopt for a name it does not serve.
// Only the title uses the search terms, which are highlighted in it. Seller fields come from the
// seller the catalogue assigns to the item.
std::optional<std::string> TbkValue(const std::string& name, const Catalogue& catalogue, const Item& item,
                                    const std::vector<std::string>& terms, const AnswerContext& ctx) {
    const Seller& seller = catalogue.SellerOf(item);
    if (name == "nick") return seller.nick;
    if (name == "title") return HighlightTitle(item.title, terms);
    if (name == "price") return FormatCents(item.price_cents);
    if (name == "pic_url") return PicUrl(ctx.base_url, item);
    if (name == "num_iid") return std::to_string(item.num_iid);
    if (name == "click_url") return ItemClickUrl(ctx.base_url, item, ctx.pid);
    if (name == "commission") return FormatCents(item.commission_cents);
    if (name == "commission_num") return std::to_string(item.commission_num);
    if (name == "commission_rate") return FormatCents(item.commission_rate_bp);
    if (name == "commission_volume") return FormatCents(item.commission_volume_cents);
    if (name == "shop_click_url") return ShopClickUrl(ctx.base_url, seller, ctx.pid);
    if (name == "seller_credit_score") return std::to_string(seller.credit);
    if (name == "item_location") return seller.location();
    if (name == "volume") return std::to_string(item.volume);
    return std::nullopt;
}

void WriteTbkItems(XmlOut& x, const Catalogue& catalogue, const std::vector<const Item*>& items,
                   const std::vector<std::string>& terms, const AnswerContext& ctx) {
    // The field selection is made once per answer, not once per item, and every item then writes
    // its elements in that order.
    const auto names = Selected(ctx.fields, TbkItemFieldNames());
    x.Open("taobaoke_items");
    for (const Item* item : items) {
        x.Open("taobaoke_item");
        for (const auto& name : names)
            if (auto v = TbkValue(name, catalogue, *item, terms, ctx)) x.Leaf(name, *v);
        x.Close("taobaoke_item");
    }
    x.Close("taobaoke_items");
}

} // namespace

// These are the known fields of the taobaoke item answers, and this order is the element order
// when a request names none. The local static is built once, on first use, and is shared by every
// answer after that.
const std::vector<std::string>& TbkItemFieldNames() {
    static const std::vector<std::string> names = {"nick",
                                                   "title",
                                                   "price",
                                                   "pic_url",
                                                   "num_iid",
                                                   "click_url",
                                                   "commission",
                                                   "commission_num",
                                                   "commission_rate",
                                                   "commission_volume",
                                                   "shop_click_url",
                                                   "seller_credit_score",
                                                   "item_location",
                                                   "volume"};
    return names;
}

// These are the known fields of the plain item answer. Every name except location is served by the
// value lambda in TbItemsAnswer, and location is written there as a nested element.
const std::vector<std::string>& TbItemFieldNames() {
    static const std::vector<std::string> names = {"volume",        "cid",
                                                   "num",           "desc",
                                                   "nick",          "title",
                                                   "type",          "is_ex",
                                                   "is_3D",         "price",
                                                   "props",         "ems_fee",
                                                   "num_iid",       "pic_url",
                                                   "location",      "modified",
                                                   "post_fee",      "list_time",
                                                   "is_taobao",     "is_timing",
                                                   "input_str",     "detail_url",
                                                   "input_pids",    "is_virtual",
                                                   "postage_id",    "valid_thru",
                                                   "one_station",   "delist_time",
                                                   "seller_cids",   "express_fee",
                                                   "has_invoice",   "has_showcase",
                                                   "stuff_status",  "has_discount",
                                                   "has_warranty",  "auction_point",
                                                   "freight_payer", "property_alias",
                                                   "approve_status"};
    return names;
}

// These are the known fields of the category answer, in the order used when a request names none.
const std::vector<std::string>& ItemcatFieldNames() {
    static const std::vector<std::string> names = {"cid",       "name",       "status",
                                                   "is_parent", "sort_order", "parent_cid"};
    return names;
}

// Places the item number under /click/item/ on the base URL and adds the pid as the only query
// parameter.
std::string ItemClickUrl(const std::string& base_url, const Item& item, const std::string& pid) {
    return base_url + "/click/item/" + std::to_string(item.num_iid) + "?pid=" + pid;
}

std::string ShopClickUrl(const std::string& base_url, const Seller& seller, const std::string& pid) {
    // Shop links number sellers from 1, so seller id 0 gives /click/shop/1.
    return base_url + "/click/shop/" + std::to_string(seller.id + 1) + "?pid=" + pid;
}

std::string PicUrl(const std::string& base_url, const Item& item) {
    return base_url + "/pic/" + std::to_string(item.num_iid);
}

std::string TbkItemsAnswer(const Catalogue& catalogue, const Page& page,
                           const std::vector<std::string>& terms, const AnswerContext& ctx) {
    XmlOut x;
    x.Open("taobaoke_items_get_response");
    WriteTbkItems(x, catalogue, page.items, terms, ctx);
    // total_results comes from page.total, not from the number of items written in this answer.
    x.Leaf("total_results", std::to_string(page.total));
    x.Close("taobaoke_items_get_response");
    return x.Take();
}

std::string ConvertAnswer(const Catalogue& catalogue, const std::vector<const Item*>& items,
                          const AnswerContext& ctx) {
    XmlOut x;
    x.Open("taobaoke_items_convert_response");
    // Convert answers pass no terms, so titles are not highlighted, and total_results is exactly
    // the number of items given.
    WriteTbkItems(x, catalogue, items, {}, ctx);
    x.Leaf("total_results", std::to_string(items.size()));
    x.Close("taobaoke_items_convert_response");
    return x.Take();
}

std::string TbItemsAnswer(const Catalogue& catalogue, const Page& page, const AnswerContext& ctx) {
    const auto names = Selected(ctx.fields, TbItemFieldNames());
    XmlOut x;
    x.Open("items_get_response");
    x.Open("items");
    for (const Item* item : page.items) {
        const Seller& seller = catalogue.SellerOf(*item);
        const std::string id = std::to_string(item->num_iid);
        // Maps each field name to its text from the item and its seller. Names it does not know
        // give nullopt, and the loop below skips them.
        const std::function<std::optional<std::string>(const std::string&)> value =
            [&](const std::string& n) -> std::optional<std::string> {
            if (n == "volume") return std::to_string(item->volume);
            if (n == "cid") return std::to_string(item->cid);
            if (n == "num") return std::to_string(item->stock);
            // desc is built as HTML, but Leaf escapes it, so the markup arrives as escaped text
            // inside the element.
            if (n == "desc") return "<p>" + item->title + "</p><p>" + seller.nick + "</p>";
            if (n == "nick") return seller.nick;
            if (n == "title") return item->title;
            // Fields that Item has no member for get fixed values: false flags, empty strings and
            // constant status texts.
            if (n == "type") return "fixed";
            if (n == "is_ex" || n == "is_3D" || n == "is_timing" || n == "is_virtual" || n == "one_station")
                return "false";
            if (n == "price") return FormatCents(item->price_cents);
            if (n == "props" || n == "input_str" || n == "input_pids" || n == "seller_cids" ||
                n == "property_alias")
                return "";
            if (n == "ems_fee") return FormatCents(item->ems_fee_cents);
            if (n == "num_iid") return id;
            if (n == "pic_url") return PicUrl(ctx.base_url, *item);
            // modified is one hour after listing, and delist_time is fourteen days (1209600
            // seconds) after it, which matches the valid_thru of 14.
            if (n == "modified") return FormatTime(item->list_time + 3600);
            if (n == "post_fee") return FormatCents(item->post_fee_cents);
            if (n == "list_time") return FormatTime(item->list_time);
            if (n == "delist_time") return FormatTime(item->list_time + 14 * 86400);
            if (n == "is_taobao") return "true";
            if (n == "detail_url") return ctx.base_url + "/item/" + id;
            if (n == "postage_id") return "0";
            if (n == "valid_thru") return "14";
            if (n == "express_fee") return FormatCents(item->express_fee_cents);
            if (n == "has_invoice") return Bool(item->has_invoice);
            if (n == "has_showcase") return Bool(item->has_showcase);
            if (n == "stuff_status") return "new";
            if (n == "has_discount") return Bool(item->has_discount);
            if (n == "has_warranty") return Bool(item->has_warranty);
            if (n == "auction_point") return "0";
            // Freight falls to the seller only when the post fee is exactly zero cents.
            if (n == "freight_payer") return item->post_fee_cents == 0 ? "seller" : "buyer";
            if (n == "approve_status") return "onsale";
            return std::nullopt;
        };
        x.Open("item");
        for (const auto& name : names) {
            // location is the one nested field: city and state become child elements instead of a
            // text value.
            if (name == "location") {
                x.Open("location");
                x.Leaf("city", seller.city);
                x.Leaf("state", seller.state);
                x.Close("location");
            } else if (auto v = value(name)) {
                x.Leaf(name, *v);
            }
        }
        x.Close("item");
    }
    x.Close("items");
    x.Leaf("total_results", std::to_string(page.total));
    x.Close("items_get_response");
    return x.Take();
}

std::string ItemcatsAnswer(const std::vector<const Category*>& categories, const AnswerContext& ctx) {
    const auto names = Selected(ctx.fields, ItemcatFieldNames());
    XmlOut x;
    x.Open("itemcats_get_response");
    x.Open("item_cats");
    for (const Category* c : categories) {
        x.Open("item_cat");
        for (const auto& n : names) {
            // Selected has already kept only names from ItemcatFieldNames, and each branch writes
            // exactly one leaf.
            if (n == "cid")
                x.Leaf(n, std::to_string(c->cid));
            else if (n == "name")
                x.Leaf(n, c->name);
            else if (n == "status")
                x.Leaf(n, "normal");
            else if (n == "is_parent")
                x.Leaf(n, Bool(c->is_parent()));
            else if (n == "sort_order")
                x.Leaf(n, std::to_string(c->sort_order));
            else if (n == "parent_cid")
                x.Leaf(n, std::to_string(c->parent_cid));
        }
        x.Close("item_cat");
    }
    x.Close("item_cats");
    x.Close("itemcats_get_response");
    return x.Take();
}

std::string ErrorAnswer(int code, std::string_view msg, std::string_view sub_msg) {
    XmlOut x;
    x.Open("error_response");
    x.Leaf("code", std::to_string(code));
    x.Leaf("msg", msg);
    // sub_msg is written only when it is given; an empty one leaves the element out entirely.
    if (!sub_msg.empty()) x.Leaf("sub_msg", sub_msg);
    x.Close("error_response");
    return x.Take();
}

std::string FinishXml(const std::string& body_utf8, bool gbk) {
    if (!gbk) return "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n" + body_utf8;
    // Only the body passes through Utf8ToGbk. The declaration is plain ASCII, so it reads the same
    // in either encoding.
    return "<?xml version=\"1.0\" encoding=\"GBK\" ?>\n" + Utf8ToGbk(body_utf8);
}

} // namespace proxy
