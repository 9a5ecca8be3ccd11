// The query and inner strings of the four catalogue components, their digests
// and signatures, byte for byte. The components' headers need libxml2.
#include "service/Md5.h"
#include "service/Request.h"
#include "service/Taobao_Itemcats.h"
#include "service/Taobao_Items.h"
#include "service/Taobaoke_Items.h"
#include "service/Taobaoke_Items_Convert.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

const std::string DefaultFields =
    "fields=nick,title,price,pic_url,num_iid,click_url,commission,commission_num,"
    "commission_rate,commission_volume,shop_click_url,seller_credit_score,"
    "item_location,volume";

// The worked examples, byte for byte: query string, inner string, its digest and the signature.
TEST(Signing, WorkedExamples) {
    const std::string stamp = "1285372800";
    struct Example {
        const char* name;
        std::string query, inner, expectQuery, expectInner, expectDigest, expectSign, signInput;
    };
    std::vector<Example> examples;

    {
        Tb_Itemcats_Cond c{PublisherId, "u", "", "0"};
        Tb_Itemcats_Info n;
        TTaobao_Itemcats::PrepareNames(n);
        examples.push_back(
            {"itemcats", TTaobao_Itemcats::QueryString(c, n, stamp), TTaobao_Itemcats::InnerString(c),
             "fields=cid,name,status,is_parent,sort_order,parent_cid&parent_cid=0&stamp=1285372800&"
             "pid=mm_24680135_0_0",
             "0", "cfcd208495d565ef66e7dff9f98764da", "c3d08ac019812e0a27845d11389d65ea",
             "mm_24680135_0_00082735821cfcd208495d565ef66e7dff9f98764da1285372800"});
    }
    {
        Tbk_Items_Cond c;
        c.cid = "0";
        c.keyword = "abc";
        c.sort = "price_asc";
        c.page_no = "1";
        c.pid = PublisherId;
        Tbk_Items_Info n;
        TTaobaoke_Items::PrepareNames(n);
        examples.push_back(
            {"search", TTaobaoke_Items::QueryString(c, n, stamp), TTaobaoke_Items::InnerString(c),
             DefaultFields + "&cid=0&sort=price_asc&keyword=%61%62%63&page_no=1&stamp=1285372800&pid="
                             "mm_24680135_0_0",
             "0price_ascabc1", "f4bd39540d6d1156169aeb85daaeb887", "4f82ac5ba940e15aee7e9b2784489e33", ""});
    }
    {
        Tb_Items_Cond c;
        c.pid = PublisherId;
        c.nicks = "abc";
        c.page_no = "1";
        c.order_by = "volume";
        Tb_Items_Info n;
        n.desc = "no";
        TTaobao_Items::PrepareNames(n);
        examples.push_back(
            {"seller items", TTaobao_Items::QueryString(c, n, stamp), TTaobao_Items::InnerString(c),
             "fields=volume,cid,num,no,nick,title,type,is_ex,is_3D,price,props,ems_fee,num_iid,pic_url,"
             "location,"
             "modified,post_fee,list_time,is_taobao,is_timing,input_str,detail_url,input_pids,is_virtual,"
             "postage_id,"
             "valid_thru,one_station,delist_time,seller_cids,express_fee,has_invoice,has_showcase,stuff_"
             "status,"
             "has_discount,has_warranty,auction_point,freight_payer,property_alias,approve_status&nicks=%61%"
             "62%63&"
             "page_no=1&order_by=volume&stamp=1285372800&pid=mm_24680135_0_0",
             "abc1volume", "9ba9212a547460527f9f775cada0a5dc", "f03ead6449bfbd5c5bdc39f26dc0727e", ""});
    }
    {
        Tbk_Items_Convert_Cond c{PublisherId, "u", "123,456,"};
        Tbk_Items_Convert_Info n;
        TTaobaoke_Items_Convert::PrepareNames(n);
        examples.push_back({"convert", TTaobaoke_Items_Convert::QueryString(c, n, stamp),
                            TTaobaoke_Items_Convert::InnerString(c),
                            DefaultFields + "&stamp=1285372800&pid=mm_24680135_0_0&num_iids=123,456,",
                            "123,456,", "ceb0581409fc904b43f394a590084905",
                            "d4da86a50d9cd1f776b69ea59fc3f5ee", ""});
    }

    for (const auto& e : examples) {
        SCOPED_TRACE(e.name);
        EXPECT_EQ(e.query, e.expectQuery);
        EXPECT_EQ(e.inner, e.expectInner);
        EXPECT_EQ(Md5Hex(e.inner), e.expectDigest);
        EXPECT_EQ(MakeSign(PublisherId, stamp, e.inner), e.expectSign);
        if (!e.signInput.empty()) {
            EXPECT_EQ(Md5Hex(e.signInput), e.expectSign);
        }
    }

    // The complete URL joins url, query and signature with "?" and "&sign=".
    Tb_Itemcats_Cond c{PublisherId, "http://h/aobao/tb_itemcats.php", "", "0"};
    Tb_Itemcats_Info n;
    TTaobao_Itemcats::PrepareNames(n);
    EXPECT_EQ(TTaobao_Itemcats::BuildUrl(c, n, 1285372800), "http://h/aobao/tb_itemcats.php?" +
                                                                examples[0].expectQuery +
                                                                "&sign=c3d08ac019812e0a27845d11389d65ea");
}

TEST(Signing, SearchKeywordAndAreaRules) {
    Tbk_Items_Info n;
    TTaobaoke_Items::PrepareNames(n);
    const struct {
        const char* name;
        std::string cid, keyword, area;
        std::optional<std::string> sentKeyword; // nullopt: no keyword pair
        const char* areaPair;                   // nullptr: no area pair
        std::string inner;
    } cases[] = {
        {"literal keyword", "5", "keyword", "", std::nullopt, nullptr, "5keyword"},
        {"empty keyword", "5", "", "", "", nullptr, "5"},
        {"area with commas", "", "x", "香港,澳门,台湾", "%78",
         "&area=%E9%A6%99%E6%B8%AF%2C%E6%BE%B3%E9%97%A8%2C%E5%8F%B0%E6%B9%BE", "香港,澳门,台湾x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Tbk_Items_Cond cond;
        cond.pid = PublisherId;
        cond.cid = c.cid;
        cond.keyword = c.keyword;
        cond.area = c.area;
        const std::string q = TTaobaoke_Items::QueryString(cond, n, "1");
        if (c.sentKeyword) {
            EXPECT_NE(q.find("&keyword=" + *c.sentKeyword + "&stamp="), std::string::npos) << q;
        } else {
            EXPECT_EQ(q.find("keyword="), std::string::npos) << q;
        }
        if (c.areaPair)
            EXPECT_NE(q.find(c.areaPair), std::string::npos) << q;
        else
            EXPECT_EQ(q.find("&area="), std::string::npos) << q;
        EXPECT_EQ(TTaobaoke_Items::InnerString(cond), c.inner);
    }

    // Every search condition in its place, and the full signing order.
    Tbk_Items_Cond all{"1", PublisherId, "2",  "3",  "u",  "4",  "5",  "6", "7",
                       "8", "9",         "10", "11", "12", "13", "14", "15"};
    EXPECT_EQ(TTaobaoke_Items::QueryString(all, n, "0"),
              DefaultFields +
                  "&cid=1&auto_send=2&area=%33&sort=4&start_commissionNum=5&end_commissionNum=6&"
                  "start_commissionRate=7&end_commissionRate=8&keyword=%39&start_price=10&end_price=11&"
                  "page_no=12&start_credit=13&end_credit=14&guarantee=15&stamp=0&pid=mm_24680135_0_0");
    EXPECT_EQ(TTaobaoke_Items::InnerString(all), "134912211151410136857");
}

TEST(Signing, OtherComponentsConditionOrders) {
    Tb_Items_Cond items{PublisherId, "u", "q", "n", "c", "1", "2", "3", "o"};
    Tb_Items_Info in;
    TTaobao_Items::PrepareNames(in);
    const std::string q = TTaobao_Items::QueryString(items, in, "0");
    EXPECT_EQ(q.substr(q.find("&q=")),
              "&q=%71&nicks=%6E&cid=c&start_price=1&end_price=2&page_no=3&order_by=o&stamp=0&"
              "pid=mm_24680135_0_0");
    EXPECT_EQ(TTaobao_Items::InnerString(items), "qnc123o");

    Tb_Itemcats_Cond cats{PublisherId, "u", "1,2", "7"};
    Tb_Itemcats_Info cn;
    TTaobao_Itemcats::PrepareNames(cn);
    EXPECT_NE(TTaobao_Itemcats::QueryString(cats, cn, "0").find("&cids=1,2&parent_cid=7&stamp=0"),
              std::string::npos);
    EXPECT_EQ(TTaobao_Itemcats::InnerString(cats), "1,27");

    // Element names the caller gives replace the defaults in the fields list.
    Tb_Itemcats_Info custom;
    custom.name = "title";
    TTaobao_Itemcats::PrepareNames(custom);
    EXPECT_EQ(TTaobao_Itemcats::QueryString(cats, custom, "0").substr(0, 55),
              "fields=cid,title,status,is_parent,sort_order,parent_cid");
}

} // namespace
