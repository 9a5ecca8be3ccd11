// The plain records of the four catalogue requests: conditions in, rows out.
// Callers that only hold or show rows include this, not the components.
#pragma once

#include <array>
#include <string>

// Every condition is held as text, numbers included. As for every Cond used with TFetcher, pid and
// url must be non-empty or Fetch returns false before building a request.
struct Tbk_Items_Cond {
    std::string cid;
    std::string pid;
    std::string auto_send;
    std::string area;
    std::string url;
    std::string sort;
    std::string start_commissionNum;
    std::string end_commissionNum;
    std::string start_commissionRate;
    std::string end_commissionRate;
    std::string keyword;
    std::string start_price;
    std::string end_price;
    std::string page_no;
    std::string start_credit;
    std::string end_credit;
    std::string guarantee;
};

struct Tbk_Items_Info {
    std::string nick;
    std::string title;
    std::string price;
    std::string total_results;
    std::string pic_url;
    std::string num_iid;
    std::string click_url;
    std::string commission;
    std::string commission_num;
    std::string commission_rate;
    std::string commission_volume;
    std::string shop_click_url;
    std::string seller_credit_score;
    std::string item_location;
    std::string volume;
};

using ATbk_Items_Info = std::array<Tbk_Items_Info, 64>;

// At least one of cids and parent_cid must be non-empty. Each one is sent through QueryValue only
// when it is set, and it is signed as given.
struct Tb_Itemcats_Cond {
    std::string pid;
    std::string url;
    std::string cids;
    std::string parent_cid;
};

// Used twice by TFetcher. As the names record, each field holds the element name to read, and
// PrepareNames fills the empty ones with defaults. As a row, each field holds that element's text
// from one answer item.
struct Tb_Itemcats_Info {
    std::string cid;
    std::string name;
    std::string status;
    std::string is_parent;
    std::string sort_order;
    std::string parent_cid;
};

using ATb_Itemcats_Info = std::array<Tb_Itemcats_Info, 101>;

// q and nicks are escaped byte by byte in the query, and the other values go through QueryValue.
// At least one of q, cid and nicks must be set.
struct Tb_Items_Cond {
    std::string pid;
    std::string url;
    std::string q;
    std::string nicks;
    std::string cid;
    std::string start_price;
    std::string end_price;
    std::string page_no;
    std::string order_by;
};

// city and state are read from inside each item's location element. total_results is read from the
// answer's root, so it is identical in every row of one answer.
struct Tb_Items_Info {
    std::string cid;
    std::string num;
    std::string city;
    std::string desc;
    std::string nick;
    std::string state;
    std::string title;
    std::string type;
    std::string is_ex;
    std::string is_3D;
    std::string price;
    std::string props;
    std::string total_results;
    std::string volume;
    std::string ems_fee;
    std::string num_iid;
    std::string pic_url;
    // Its element name goes into the fields list, but ParseRows never writes this field.
    std::string location;
    std::string modified;
    std::string post_fee;
    std::string list_time;
    std::string is_taobao;
    std::string is_timing;
    std::string input_str;
    std::string detail_url;
    std::string input_pids;
    std::string is_virtual;
    std::string postage_id;
    std::string valid_thru;
    std::string one_station;
    std::string delist_time;
    std::string seller_cids;
    std::string express_fee;
    std::string has_invoice;
    std::string has_showcase;
    std::string stuff_status;
    std::string has_discount;
    std::string has_warranty;
    std::string auction_point;
    std::string freight_payer;
    std::string property_alias;
    std::string approve_status;
};

using ATb_Items_Info = std::array<Tb_Items_Info, 41>;

struct Tbk_Items_Convert_Cond {
    std::string pid;
    std::string url;
    std::string num_iids;
};

// The conversion answers with the search's item record: the same fields, in
// the same order, under the same element names.
struct Tbk_Items_Convert_Info : Tbk_Items_Info {};

using ATbk_Items_Convert_Info = std::array<Tbk_Items_Convert_Info, 64>;
