// Affiliate item search ("/aobao/tbk_items.php").
#pragma once

#include "service/Fetcher.h"
#include "service/Records.h"

#include <array>
#include <string>

// The item record of the search, shared by the click-link conversion, whose
// answer carries the same fields under the same element names.
template <class Info> struct TbkItemNames {
    // Fifteen entries, one per field of the record, each giving the member, the element name,
    // where the value is read from, and a flag that is true in every row. total_results alone has
    // no element name and comes from RootTotal; every other field is read from the item child of
    // the same name.
    static constexpr std::array<NameField<Info>, 15> Fields = {{
        {&Info::nick, "nick", FieldSource::ItemChild, true},
        {&Info::title, "title", FieldSource::ItemChild, true},
        {&Info::price, "price", FieldSource::ItemChild, true},
        {&Info::total_results, nullptr, FieldSource::RootTotal, true},
        {&Info::pic_url, "pic_url", FieldSource::ItemChild, true},
        {&Info::num_iid, "num_iid", FieldSource::ItemChild, true},
        {&Info::click_url, "click_url", FieldSource::ItemChild, true},
        {&Info::commission, "commission", FieldSource::ItemChild, true},
        {&Info::commission_num, "commission_num", FieldSource::ItemChild, true},
        {&Info::commission_rate, "commission_rate", FieldSource::ItemChild, true},
        {&Info::commission_volume, "commission_volume", FieldSource::ItemChild, true},
        {&Info::shop_click_url, "shop_click_url", FieldSource::ItemChild, true},
        {&Info::seller_credit_score, "seller_credit_score", FieldSource::ItemChild, true},
        {&Info::item_location, "item_location", FieldSource::ItemChild, true},
        {&Info::volume, "volume", FieldSource::ItemChild, true},
    }};
    // The same fields as Fields, in the same order, without total_results: 14 string members, the
    // per-item columns only.
    static constexpr std::array<std::string Info::*, 14> ListOrder = {
        &Info::nick,
        &Info::title,
        &Info::price,
        &Info::pic_url,
        &Info::num_iid,
        &Info::click_url,
        &Info::commission,
        &Info::commission_num,
        &Info::commission_rate,
        &Info::commission_volume,
        &Info::shop_click_url,
        &Info::seller_credit_score,
        &Info::item_location,
        &Info::volume,
    };
};

// The compile-time description TFetcher is instantiated with: the record tables shared through
// TbkItemNames, the query parameters with their send rules, a second ordering of those parameters,
// and the check on a condition.
struct Taobaoke_Items_Traits {
    using Cond = Tbk_Items_Cond;
    using Info = Tbk_Items_Info;
    static constexpr size_t Capacity = 64;
    // 43 of the 64 rows, that is rows 0 to 42, as the class comment states.
    static constexpr size_t ClearCount = 43;
    static constexpr const char* Marker = "total_results";
    static constexpr const char* ListElement = "taobaoke_items";
    static constexpr auto Fields = TbkItemNames<Info>::Fields;
    static constexpr auto ListOrder = TbkItemNames<Info>::ListOrder;
    // Each condition field is sent under its own name. Every field except keyword uses
    // SendRule::NonEmpty, and keyword alone uses UnlessWordKeyword; only area and keyword carry
    // true in the last column.
    static constexpr std::array<CondParam<Cond>, 15> QueryParams = {{
        {&Cond::cid, "cid", SendRule::NonEmpty, false},
        {&Cond::auto_send, "auto_send", SendRule::NonEmpty, false},
        {&Cond::area, "area", SendRule::NonEmpty, true},
        {&Cond::sort, "sort", SendRule::NonEmpty, false},
        {&Cond::start_commissionNum, "start_commissionNum", SendRule::NonEmpty, false},
        {&Cond::end_commissionNum, "end_commissionNum", SendRule::NonEmpty, false},
        {&Cond::start_commissionRate, "start_commissionRate", SendRule::NonEmpty, false},
        {&Cond::end_commissionRate, "end_commissionRate", SendRule::NonEmpty, false},
        {&Cond::keyword, "keyword", SendRule::UnlessWordKeyword, true},
        {&Cond::start_price, "start_price", SendRule::NonEmpty, false},
        {&Cond::end_price, "end_price", SendRule::NonEmpty, false},
        {&Cond::page_no, "page_no", SendRule::NonEmpty, false},
        {&Cond::start_credit, "start_credit", SendRule::NonEmpty, false},
        {&Cond::end_credit, "end_credit", SendRule::NonEmpty, false},
        {&Cond::guarantee, "guarantee", SendRule::NonEmpty, false},
    }};
    // Empty here because every parameter is in QueryParams, unlike the click-link conversion,
    // which puts its one parameter in this table.
    static constexpr std::array<CondParam<Cond>, 0> TailParams = {};
    // The same 15 members as QueryParams, reordered by the length of the parameter name with ties
    // in alphabetical order: cid (3) comes first, then area and sort (4), and start_commissionRate
    // (20) comes last.
    static constexpr std::array<std::string Cond::*, 15> SignOrder = {
        &Cond::cid,
        &Cond::area,
        &Cond::sort,
        &Cond::keyword,
        &Cond::page_no,
        &Cond::auto_send,
        &Cond::end_price,
        &Cond::guarantee,
        &Cond::end_credit,
        &Cond::start_price,
        &Cond::start_credit,
        &Cond::end_commissionNum,
        &Cond::end_commissionRate,
        &Cond::start_commissionNum,
        &Cond::start_commissionRate,
    };
    // A condition passes when it names a category or a keyword; with both cid and keyword empty it
    // fails, whatever the other fields hold.
    static bool CheckOwn(const Cond& c) { return !c.cid.empty() || !c.keyword.empty(); }
};

// One page of affiliate items for a keyword and/or category. Rows 0 to 42 are
// cleared before each parse; total_results of every row is the answer's total.
class TTaobaoke_Items : public TFetcher<Taobaoke_Items_Traits> {};
