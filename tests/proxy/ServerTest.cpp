// The proxy over HTTP, in-process on a free loopback port: the four signed
// services with the client's own components, the error answers, the other
// paths and the faults.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include <httplib.h>

#include "proxy/Catalogue.h"
#include "proxy/Server.h"
#include "proxy/Tables.h"
#include "service/Request.h"
#include "service/Taobao_Itemcats.h"
#include "service/Taobao_Items.h"
#include "service/Taobaoke_Items.h"
#include "service/Taobaoke_Items_Convert.h"

using namespace proxy;

namespace {

constexpr int32_t Stamp = 1285372800;

// Fixture that shares one server, started once in SetUpTestSuite and reset in TearDownTestSuite,
// across all its tests. Counters such as visits and hits therefore build up across tests, so
// checks on them must either compare against a value read first or rely on no other fixture test
// touching that path.
class ProxyTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ProxyOptions o;
        o.control = true; // the tests read the statistics
        m_server = Launch(o);
    }
    static void TearDownTestSuite() { m_server.reset(); }

    // Forcing port 0 lets the server take any free loopback port, which Get and Url then read back
    // through port() and BaseUrl(). EXPECT_GT is used here rather than ASSERT_GT because gtest's
    // ASSERT macros can only be used in functions returning void.
    static std::unique_ptr<ProxyServer> Launch(ProxyOptions options) {
        options.port = 0;
        auto s = std::make_unique<ProxyServer>(std::move(options));
        EXPECT_GT(s->Start(), 0);
        return s;
    }

    // The request target a component would send for the given conditions.
    template <class Traits> static std::string Target(typename Traits::Cond cond, const char* path) {
        // The names start empty and PrepareNames fills them as the component would before a fetch,
        // so the target asks for the same fields a real client would.
        typename Traits::Info names{};
        TFetcher<Traits>::PrepareNames(names);
        // A test that sets its own pid, such as the invalid-bytes case, keeps it; only an empty
        // pid is replaced.
        if (cond.pid.empty()) cond.pid = PublisherId;
        // Only the path goes into url, so BuildUrl yields a target relative to the server that
        // httplib's Get can send as it stands. The fixed Stamp makes the signed target the same on
        // every run.
        cond.url = path;
        return TFetcher<Traits>::BuildUrl(cond, names, Stamp);
    }

    static httplib::Result Get(const ProxyServer& s, const std::string& target,
                               httplib::Headers headers = {}) {
        // A new client per call, with a 5 second read timeout, so a server that never answers
        // fails the test instead of hanging it. An empty Result means no answer arrived at all.
        httplib::Client client("127.0.0.1", s.port());
        client.set_read_timeout(5);
        return client.Get(target.c_str(), headers);
    }

    // The client's components take cond.url as a full address, so they need the base URL in front
    // of the path.
    static std::string Url(const ProxyServer& s, const char* path) { return s.BaseUrl() + path; }

    static std::unique_ptr<ProxyServer> m_server;
};
std::unique_ptr<ProxyServer> ProxyTest::m_server;

// Page 1 is filled in because the server refuses a page_no of "0" or one that is not a number.
// Leaving both keyword and cid empty gets the "Missing required arguments:cid or keyword" answer.
Tbk_Items_Cond SearchCond(const char* keyword, const char* cid = "") {
    Tbk_Items_Cond c{};
    c.keyword = keyword;
    c.cid = cid;
    c.page_no = "1";
    return c;
}

} // namespace

// ---- round trips through the client's components, with real signatures ----

TEST_F(ProxyTest, SearchRoundTripFillsFortyRowsWithHighlightedTitles) {
    TTaobaoke_Items search;
    Tbk_Items_Cond cond = SearchCond("包邮", "0");
    cond.pid = PublisherId;
    cond.url = Url(*m_server, TbkItemsPath);
    cond.sort = "price_asc";
    const ATbk_Items_Info* rows = nullptr;
    // Fetch goes through the component's own URL building, signing and parsing, so a success here
    // proves that the server accepts the client's signature.
    ASSERT_TRUE(search.Fetch(cond, {}, rows));
    // Only the first row carries total_results for the whole search.
    const int total = std::stoi((*rows)[0].total_results);
    // More than 40 results means a full page must come back, so the loop can check exactly 40
    // rows.
    ASSERT_GT(total, 40);
    // Starting at 0 lets the first price pass; after that each price must be at least the one
    // before, as price_asc asks.
    double last = 0;
    for (int i = 0; i < 40; ++i) {
        const auto& row = (*rows)[i];
        // The server wraps each hit on the keyword in a span with class H.
        EXPECT_NE(row.title.find("<span class=H>包邮</span>"), std::string::npos) << row.title;
        EXPECT_GE(std::stod(row.price), last);
        last = std::stod(row.price);
        // Picture links point back at this server's /pic/ path, followed by the item's num_iid.
        EXPECT_EQ(row.pic_url, Url(*m_server, "/pic/") + row.num_iid);
        EXPECT_NE(row.click_url.find(PublisherId), std::string::npos);
        const int credit = std::stoi(row.seller_credit_score);
        EXPECT_TRUE(credit >= 1 && credit <= 20);
        EXPECT_FALSE(row.nick.empty());
        EXPECT_FALSE(row.item_location.empty());
    }
    // Row 40 is empty, so the page stopped at 40 rows even though total is larger.
    EXPECT_TRUE((*rows)[40].title.empty());
}

TEST_F(ProxyTest, CategoryRoundTripWalksDownTheTree) {
    TTaobao_Itemcats cats;
    Tb_Itemcats_Cond cond{};
    cond.pid = PublisherId;
    cond.url = Url(*m_server, TbItemcatsPath);
    cond.parent_cid = "0";
    const ATb_Itemcats_Info* rows = nullptr;
    // A parent_cid of "0" asks for the top level: 65 categories, indices 0 to 64, with an empty
    // 66th row.
    ASSERT_TRUE(cats.Fetch(cond, {}, rows));
    EXPECT_EQ((*rows)[0].name, "女装/女士精品");
    EXPECT_EQ((*rows)[64].name, "乐器/吉他/钢琴/配件");
    EXPECT_TRUE((*rows)[65].cid.empty());
    EXPECT_EQ((*rows)[0].is_parent, "true");
    EXPECT_EQ((*rows)[0].parent_cid, "0");

    // Down to a leaf: every level's children name their parent.
    std::string parent = (*rows)[0].cid;
    // Each pass fetches the children of the first category found at the level above. Depth starts
    // at 2 because the top level counts as 1. The ASSERT_LE runs after a parent is found, so the
    // walk fails only if the first node at level five still has children.
    for (int depth = 2;; ++depth) {
        cond.parent_cid = parent;
        ASSERT_TRUE(cats.Fetch(cond, {}, rows));
        ASSERT_FALSE((*rows)[0].cid.empty()) << "depth " << depth;
        EXPECT_EQ((*rows)[0].parent_cid, parent);
        EXPECT_EQ((*rows)[0].sort_order, "1");
        if ((*rows)[0].is_parent != "true") break;
        parent = (*rows)[0].cid;
        ASSERT_LE(depth, 4);
    }
    // Clearing parent_cid and setting cids switches the same request to a lookup by id. The
    // reached leaf comes back as the only row.
    cond.parent_cid.clear();
    cond.cids = (*rows)[0].cid;
    ASSERT_TRUE(cats.Fetch(cond, {}, rows));
    EXPECT_EQ((*rows)[0].cid, cond.cids);
    EXPECT_TRUE((*rows)[1].cid.empty());
}

TEST_F(ProxyTest, SellerItemsRoundTripWithLocationAndPaging) {
    const auto& catalogue = m_server->catalogue();
    // The seller with the most items, so there is a second page.
    std::vector<int> count(catalogue.sellers().size());
    for (const auto& i : catalogue.items())
        ++count[i.seller];
    // The offset of the largest count picks that seller. On a tie, max_element returns the first
    // one.
    const auto& seller = catalogue.sellers()[std::max_element(count.begin(), count.end()) - count.begin()];

    TTaobao_Items shop;
    Tb_Items_Cond cond{};
    cond.pid = PublisherId;
    cond.url = Url(*m_server, TbItemsPath);
    cond.nicks = seller.nick;
    cond.page_no = "1";
    cond.order_by = "volume";
    Tb_Items_Info names{};
    // The names object also says which fields to ask for. A desc of "no" leaves each row's desc
    // empty.
    names.desc = "no";
    const ATb_Items_Info* rows = nullptr;
    ASSERT_TRUE(shop.Fetch(cond, names, rows));
    const int total = std::stoi((*rows)[0].total_results);
    // A search by nick counts every item of that seller, so total equals the largest count.
    EXPECT_EQ(total, *std::max_element(count.begin(), count.end()));
    int shown = 0;
    // Rows are counted up to the first empty title, at most 40, and that count must match
    // min(total, 40).
    for (; shown < 40 && !(*rows)[shown].title.empty(); ++shown) {
        const auto& row = (*rows)[shown];
        EXPECT_EQ(row.nick, seller.nick);
        EXPECT_EQ(row.city, seller.city);
        EXPECT_EQ(row.state, seller.state);
        EXPECT_TRUE(row.desc.empty()) << "no description was asked for";
        if (shown > 0) {
            // With order_by volume, each row's volume is at most that of the row before it.
            EXPECT_GE(std::stoi((*rows)[shown - 1].volume), std::stoi(row.volume));
        }
    }
    EXPECT_EQ(shown, std::min(total, 40));
    // Only a seller with more than 40 items has a second page to fetch.
    if (total > 40) {
        cond.page_no = "2";
        ASSERT_TRUE(shop.Fetch(cond, names, rows));
        EXPECT_FALSE((*rows)[0].title.empty());
    }
}

TEST_F(ProxyTest, ConvertRoundTripAnswersInAnotherOrder) {
    const auto& items = m_server->catalogue().items();
    std::string ids;
    // Takes the ids of items 0, 100, 200, 300 and 400, so the catalogue must hold at least 401
    // items. Each id is followed by a comma.
    for (int i = 0; i < 5; ++i)
        ids += std::to_string(items[i * 100].num_iid) + ",";
    ids += "1,"; // not in the catalogue: no row

    TTaobaoke_Items_Convert convert;
    Tbk_Items_Convert_Cond cond{};
    cond.pid = PublisherId;
    cond.url = Url(*m_server, TbkItemsConvertPath);
    cond.num_iids = ids;
    const ATbk_Items_Convert_Info* rows = nullptr;
    ASSERT_TRUE(convert.Fetch(cond, {}, rows));
    // Five ids are known and one is not, so total_results is 5 and row 5 is empty.
    EXPECT_EQ((*rows)[0].total_results, "5");
    EXPECT_TRUE((*rows)[5].num_iid.empty());
    // Because the order differs, each asked id has to be looked up among the first five rows
    // rather than read by position.
    EXPECT_NE((*rows)[0].num_iid, std::to_string(items[0].num_iid)) << "rows come in another order";
    for (int i = 0; i < 5; ++i) {
        const std::string id = std::to_string(items[i * 100].num_iid);
        const auto row =
            std::find_if(rows->begin(), rows->begin() + 5, [&](const auto& r) { return r.num_iid == id; });
        ASSERT_NE(row, rows->begin() + 5) << id;
        // Click links go to this server's /click/item/ path, with the publisher id as the pid
        // query value.
        EXPECT_EQ(row->click_url, Url(*m_server, "/click/item/") + id + "?pid=" + PublisherId);
    }
}

// ---- signatures ----

TEST_F(ProxyTest, WrongOrMissingSignatureGetsAnErrorAnswerWithoutMarker) {
    const std::string good = Target<Taobaoke_Items_Traits>(SearchCond("abc", "0"), TbkItemsPath);
    // The untouched target must work first; otherwise the error answers below would prove nothing.
    ASSERT_EQ(Get(*m_server, good)->status, 200);
    // Keeps everything but the last 32 characters, where the target ends with the sign value, and
    // puts 32 zeros in their place.
    const std::string bad = good.substr(0, good.size() - 32) + std::string(32, '0');
    const std::string m_unsigned = good.substr(0, good.find("&sign="));
    // Changing a signed value breaks the signature as well.
    std::string tampered = good;
    // "page_no=1" is 9 characters, so the replacement changes only the page number and leaves the
    // old sign in place.
    tampered.replace(tampered.find("page_no=1"), 9, "page_no=2");
    // Each broken form gets an error_response with code 25, and the client's own parser must
    // report that as a failure rather than as empty rows.
    for (const std::string& target : {bad, m_unsigned, tampered}) {
        auto res = Get(*m_server, target);
        ASSERT_TRUE(res) << target;
        EXPECT_NE(res->body.find("<error_response>"), std::string::npos) << target;
        EXPECT_NE(res->body.find("<code>25</code>"), std::string::npos) << target;
        TTaobaoke_Items reader;
        const ATbk_Items_Info* rows = nullptr;
        EXPECT_FALSE(reader.ParseAnswer({}, res->body, rows)) << "the client must see a failure";
    }
}

TEST_F(ProxyTest, KeywordWordIsSignedButNotSent) {
    // The client drops "&keyword=" for the word "keyword" but signs it.
    const std::string target = Target<Taobaoke_Items_Traits>(SearchCond("keyword", "0"), TbkItemsPath);
    // Confirms the pair really is missing from what is sent.
    ASSERT_EQ(target.find("keyword="), std::string::npos);
    auto res = Get(*m_server, target);
    ASSERT_TRUE(res);
    // The answer is a search with no rows, not a signature error. So a target whose sign covers
    // the word "keyword" passes even though the pair is absent.
    EXPECT_NE(res->body.find("<total_results>0</total_results>"), std::string::npos) << res->body;

    // Without the pair and signed with an empty keyword: all of the category.
    std::string empty = Target<Taobaoke_Items_Traits>(SearchCond("", "0"), TbkItemsPath);
    const auto at = empty.find("&keyword=&");
    ASSERT_NE(at, std::string::npos);
    // "&keyword=" is 9 characters. Erasing it leaves the "&" that began the next pair, so the
    // query stays well formed.
    empty.erase(at, 9);
    res = Get(*m_server, empty);
    ASSERT_TRUE(res);
    // Here the absent pair passes as an empty keyword, and with cid 0 the answer counts every item
    // in the catalogue.
    EXPECT_NE(res->body.find("<total_results>" + std::to_string(m_server->catalogue().items().size())),
              std::string::npos);
}

// ---- malformed requests ----

TEST_F(ProxyTest, MalformedRequestsGetErrorAnswers) {
    // Builds a valid search, lets setup spoil one field, and then signs the result. Each target
    // therefore carries a good sign, and the error has to name the spoiled field.
    auto search = [](auto setup) {
        Tbk_Items_Cond c = SearchCond("abc", "0");
        setup(c);
        return Target<Taobaoke_Items_Traits>(c, TbkItemsPath);
    };
    Tb_Items_Cond shop{};
    shop.nicks = "abc";
    shop.order_by = "sideways";
    Tb_Itemcats_Cond no_parent{};
    Tbk_Items_Convert_Cond letters{};
    letters.num_iids = "12,ab,";
    Tbk_Items_Convert_Cond too_many{};
    // 41 ids, which the server refuses as too many.
    for (int i = 0; i < 41; ++i)
        too_many.num_iids += std::to_string(1000 + i) + ",";
    struct Case {
        std::string target;
        int status;
        const char* body;
    };
    // The hand-written targets carry a sign of "x". The pid case still gets "Missing required
    // arguments:pid" rather than a signature error, so required arguments are checked first. A
    // query of 20000 characters gets 414 before any argument is read.
    const std::vector<Case> cases = {
        {search([](auto& c) { c.page_no = "abc"; }), 400, "Invalid arguments:page_no"},
        {search([](auto& c) { c.page_no = "0"; }), 400, "Invalid arguments:page_no"},
        {search([](auto& c) { c.sort = "cheapest"; }), 400, "Invalid arguments:sort"},
        {search([](auto& c) { c.start_price = "1e5"; }), 400, "Invalid arguments:start_price"},
        {search([](auto& c) { c.end_credit = "9heart"; }), 400, "Invalid arguments:end_credit"},
        {search([](auto& c) { c.guarantee = "yes"; }), 400, "Invalid arguments:guarantee"},
        {search([](auto& c) { c.cid = "x1"; }), 400, "Invalid arguments:cid"},
        {search([](auto& c) { c.keyword = "\xFF\xFE"; }), 400, "Invalid arguments:keyword"},
        {search([](auto& c) {
             c.keyword = "";
             c.cid = "";
         }),
         400, "Missing required arguments:cid or keyword"},
        {"/aobao/tbk_items.php?cid=0&stamp=1&sign=x", 400, "Missing required arguments:pid"},
        {"/aobao/tbk_items.php?cid=0&pid=p&stamp=x1&sign=x", 400, "Invalid arguments:stamp"},
        {search([](auto& c) { c.pid = "\xFF\xFE"; }), 400, "Invalid arguments:pid"},
        {Target<Taobao_Items_Traits>(shop, TbItemsPath), 400, "Invalid arguments:order_by"},
        {Target<Taobao_Itemcats_Traits>(no_parent, TbItemcatsPath), 400, "Missing required arguments"},
        {Target<Taobaoke_Items_Convert_Traits>(letters, TbkItemsConvertPath), 400,
         "Invalid arguments:num_iids"},
        {Target<Taobaoke_Items_Convert_Traits>(too_many, TbkItemsConvertPath), 400,
         "Invalid arguments:num_iids"},
        {"/aobao/III/ok.php", 400, "error"},
        {"/aobao/nothing.php", 404, "Not Found"},
        {"/pic/1_sum.jpg", 404, "Not Found"},
        {"/newrank/b_red_6.gif", 404, "Not Found"},
        {"/click/shop/0", 404, "Not Found"},
        {"/aobao/III/update.zip", 404, "Not Found"},
        {"/aobao/tbk_items.php?keyword=" + std::string(20000, 'a'), 414, "URI Too Long"},
    };
    // Each answer is checked for both its status and a piece of its body. Targets are cut to 200
    // characters in messages so the long one stays readable.
    for (const Case& c : cases) {
        auto res = Get(*m_server, c.target);
        ASSERT_TRUE(res) << c.target.substr(0, 200);
        EXPECT_EQ(res->status, c.status) << c.target.substr(0, 200);
        EXPECT_NE(res->body.find(c.body), std::string::npos) << c.target.substr(0, 200) << "\n" << res->body;
    }
    // After every malformed request, the server must still be answering.
    EXPECT_EQ(Get(*m_server, "/control/ping")->status, 200) << "still serving";
}

// ---- the other paths ----

TEST_F(ProxyTest, PicturesAndLinksFollowTheHostTheRequestCameIn) {
    const std::string host = "localhost:" + std::to_string(m_server->port());
    auto res =
        Get(*m_server, Target<Taobaoke_Items_Traits>(SearchCond("", "16"), TbkItemsPath), {{"Host", host}});
    ASSERT_TRUE(res);
    TTaobaoke_Items reader;
    const ATbk_Items_Info* rows = nullptr;
    ASSERT_TRUE(reader.ParseAnswer({}, res->body, rows));
    const auto& row = (*rows)[0];
    // rfind with position 0 can only match at the start, so comparing with 0 is a starts-with
    // check.
    ASSERT_EQ(row.pic_url.rfind("http://" + host + "/pic/", 0), 0u) << row.pic_url;

    const std::string pic_path = row.pic_url.substr(7 + host.size());
    // Each size twice: the second comes from the pictures the server keeps.
    for (auto [suffix, size] :
         {std::pair{"_sum.jpg", 80u}, {"_160x160.jpg", 160u}, {"_sum.jpg", 80u}, {"_160x160.jpg", 160u}}) {
        auto pic = Get(*m_server, pic_path + suffix);
        ASSERT_TRUE(pic);
        EXPECT_EQ(pic->status, 200);
        EXPECT_EQ(pic->get_header_value("Content-Type"), "image/png");
        // In the PNG format, the IHDR width is the big-endian number in bytes 16 to 19. The check
        // reads the low two bytes, 18 and 19, so an 80-pixel picture gives 0x00 and 0x50, which is
        // 80.
        ASSERT_GT(pic->body.size(), 24u);
        EXPECT_EQ(static_cast<unsigned char>(pic->body[19]) | static_cast<unsigned char>(pic->body[18]) << 8,
                  size);
    }
    // The click link leads to a page naming the item, and the shop link to one naming the seller.
    auto item = Get(*m_server, row.click_url.substr(7 + host.size()));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->status, 200);
    EXPECT_NE(item->body.find(row.num_iid), std::string::npos);
    auto shop = Get(*m_server, row.shop_click_url.substr(7 + host.size()));
    ASSERT_TRUE(shop);
    EXPECT_NE(shop->body.find(row.nick), std::string::npos);
}

TEST_F(ProxyTest, CreditIconsArePictures) {
    for (const char* name : {"b_red_1.gif", "s_blue_3.gif", "s_cap_5.gif", "s_crown_5.gif"}) {
        auto res = Get(*m_server, std::string("/newrank/") + name);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200) << name;
        EXPECT_EQ(res->get_header_value("Content-Type"), "image/gif");
        // GIF89a is the fixed six-byte signature at the start of a GIF file.
        EXPECT_EQ(res->body.substr(0, 6), "GIF89a");
    }
}

TEST_F(ProxyTest, PublishedPagesAndCounter) {
    auto pindao = Get(*m_server, PindaoPath);
    ASSERT_TRUE(pindao);
    // The Content-Type header and the page's own charset declaration must agree.
    EXPECT_EQ(pindao->get_header_value("Content-Type"), "text/html; charset=utf-8");
    EXPECT_NE(pindao->body.find("charset=utf-8"), std::string::npos);
    EXPECT_NE(pindao->body.find("淘宝频道"), std::string::npos);
    auto huodong = Get(*m_server, HuodongPath);
    ASSERT_TRUE(huodong);
    // This page is sent as GBK, unlike the other one, and says so in both places.
    EXPECT_EQ(huodong->get_header_value("Content-Type"), "text/html; charset=GBK");
    EXPECT_NE(huodong->body.find("charset=gbk"), std::string::npos);
    EXPECT_NE(huodong->body.find("\xC8\xC8\xC3\xC5\xBB\xEE\xB6\xAF"), std::string::npos) << "热门活动 in GBK";

    // The count is read first because the shared server may already have counted visits in other
    // tests.
    const auto before = m_server->CountVisits();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Get(*m_server, CountPath)->status, 200);
    EXPECT_EQ(m_server->CountVisits(), before + 3);
    auto stats = Get(*m_server, "/control/stats");
    ASSERT_TRUE(stats);
    // The stats body has one "name=value" line per counter, each ending in a newline.
    EXPECT_NE(stats->body.find("count_visits=" + std::to_string(before + 3) + "\n"), std::string::npos);
    // The hits count of 1 holds only because no other test in this fixture asks for this page on
    // the shared server.
    EXPECT_NE(stats->body.find("hits /aobao/III/pindao.html=1\n"), std::string::npos) << stats->body;
}

TEST(ProxyServerOptions, SoftwareInformationAndUpdateArchive) {
    // These tests each start their own server, so their options do not reach the shared one.
    const auto zip = std::filesystem::temp_directory_path() / "velmora-proxy-test-update.zip";
    // The zip local-header signature followed by 100 filler bytes; the server is expected to send
    // it back unchanged.
    const std::string bytes = std::string("PK\x03\x04", 4) + std::string(100, '\x01');
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the server is created.
    std::ofstream(zip, std::ios::binary) << bytes;
    ProxyOptions o;
    o.port = 0;
    o.version = "v1.1";
    o.update_name = "Velmora11";
    o.update_archive = zip.string();
    ProxyServer s(o);
    ASSERT_GT(s.Start(), 0);
    httplib::Client client("127.0.0.1", s.port());
    auto ok = client.Get("/aobao/III/ok.php?pid=mm_24680135_0_0");
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->status, 200);
    // Non-empty lines 2 to 7, value after the first "=".
    std::vector<std::string> values;
    std::istringstream in(ok->body);
    for (std::string line; std::getline(in, line);) {
        // Drops a trailing carriage return, so CRLF and LF bodies split the same way.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // With no "=" in the line, find returns npos and npos + 1 wraps to 0, so the whole line is
        // kept.
        if (!line.empty()) values.push_back(line.substr(line.find('=') + 1));
    }
    ASSERT_EQ(values.size(), 7u);
    EXPECT_EQ(values[3], "Velmora11");                     // UpdateName
    EXPECT_EQ(values[4], "v1.1");                          // Version
    // The announced archive URL is built from this server's own base URL.
    EXPECT_EQ(values[5], s.BaseUrl() + UpdateArchivePath); // UpdateUrl
    auto archive = client.Get(UpdateArchivePath);
    ASSERT_TRUE(archive);
    EXPECT_EQ(archive->status, 200);
    EXPECT_EQ(archive->get_header_value("Content-Type"), "application/zip");
    EXPECT_EQ(archive->body, bytes);
    // Removed only at the end, after the server has served the file.
    std::filesystem::remove(zip);
}

TEST(ProxyServerOptions, GbkAnswersReadTheSameAsUtf8) {
    ProxyOptions utf8, gbk;
    utf8.port = gbk.port = 0;
    gbk.gbk = true;
    // Two servers that differ only in the gbk option answer the same search.
    ProxyServer a(utf8), b(gbk);
    ASSERT_GT(a.Start(), 0);
    ASSERT_GT(b.Start(), 0);
    TTaobaoke_Items ra, rb;
    Tbk_Items_Cond cond = SearchCond("韩版", "0");
    cond.pid = PublisherId;
    const ATbk_Items_Info *rows_a = nullptr, *rows_b = nullptr;
    cond.url = a.BaseUrl() + TbkItemsPath;
    // Both answers go through the client's component; equal rows show it reads GBK text into the
    // same strings as UTF-8.
    ASSERT_TRUE(ra.Fetch(cond, {}, rows_a));
    cond.url = b.BaseUrl() + TbkItemsPath;
    ASSERT_TRUE(rb.Fetch(cond, {}, rows_b));
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ((*rows_a)[i].title, (*rows_b)[i].title);
        EXPECT_EQ((*rows_a)[i].nick, (*rows_b)[i].nick);
        EXPECT_EQ((*rows_a)[i].item_location, (*rows_b)[i].item_location);
    }
    // A raw request to the GBK server, so the test can inspect the bytes themselves rather than
    // the decoded rows.
    httplib::Client client("127.0.0.1", b.port());
    Tb_Itemcats_Cond top{};
    top.parent_cid = "0";
    Tb_Itemcats_Info names{};
    TFetcher<Taobao_Itemcats_Traits>::PrepareNames(names);
    top.pid = PublisherId;
    // Only the path goes in url, so BuildUrl gives a target that this client can send as it
    // stands.
    top.url = TbItemcatsPath;
    auto res = client.Get(TFetcher<Taobao_Itemcats_Traits>::BuildUrl(top, names, Stamp).c_str());
    ASSERT_TRUE(res);
    // The XML declaration at the very start names the encoding as GBK.
    EXPECT_EQ(res->body.rfind("<?xml version=\"1.0\" encoding=\"GBK\" ?>", 0), 0u);
    EXPECT_NE(res->body.find("\xC5\xAE\xD7\xB0"), std::string::npos) << "女装 in GBK";
    // The UTF-8 spelling must be absent, so the text was converted, not just relabelled.
    EXPECT_EQ(res->body.find("女装"), std::string::npos);
}

TEST(ProxyServerOptions, FaultsOnDemandAndTheRequestLog) {
    const auto log = std::filesystem::temp_directory_path() / "velmora-proxy-test.log";
    // Removing an old log first means the file's lines start with this server's first request.
    std::filesystem::remove(log);
    ProxyOptions o;
    o.port = 0;
    o.control = true;
    o.stall_ms = 1500;
    o.log_path = log.string();
    ProxyServer s(o);
    ASSERT_GT(s.Start(), 0);
    httplib::Client client("127.0.0.1", s.port());
    // 500 ms is shorter than stall_ms, so a stalled request ends with no answer instead of holding
    // the test.
    client.set_read_timeout(0, 500 * 1000);
    const char* ok = "/aobao/III/ok.php?pid=abc";
    ASSERT_EQ(client.Get(ok)->status, 200);

    // Listing a path under fail makes only that path answer 500.
    ASSERT_EQ(client.Get("/control/faults?fail=/aobao/III/ok.php")->status, 200);
    EXPECT_EQ(client.Get(ok)->status, 500);
    EXPECT_EQ(client.Get("/aobao/III/pindao.html")->status, 200) << "other paths unaffected";

    // An empty fail value clears the fail list, while close makes the server drop the connection
    // on that path.
    ASSERT_EQ(client.Get("/control/faults?fail=&close=/aobao/III/ok.php")->status, 200);
    auto closed = client.Get(ok);
    EXPECT_FALSE(closed) << "connection closed without an answer";

    // Clears close and sets stall; the stall of 1500 ms outlasts the 500 ms read timeout.
    ASSERT_EQ(client.Get("/control/faults?close=&stall=/aobao/III/ok.php")->status, 200);
    auto stalled = client.Get(ok);
    EXPECT_FALSE(stalled) << "no answer within the client's time-out";

    ASSERT_EQ(client.Get("/control/reset")->status, 200);
    // Reset first, so the earlier fault lists are gone. With no delay path given, the 300 ms delay
    // applies to every path.
    ASSERT_EQ(client.Get("/control/faults?delay_ms=300")->status, 200);
    client.set_read_timeout(5);
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(client.Get(ok)->status, 200);
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(300));
    // The setting made over HTTP can also be read straight from faults().
    EXPECT_EQ(s.faults().delay_ms, 300);

    // The delay limited to one path leaves the others undelayed.
    ASSERT_EQ(client.Get("/control/faults?delay_ms=3000&delay=/aobao/III/pindao.html")->status, 200);
    // The 3000 ms delay on that one path outlasts the 1 second timeout, while ok.php still answers
    // within it.
    client.set_read_timeout(1);
    EXPECT_FALSE(client.Get("/aobao/III/pindao.html")) << "held past the client's time-out";
    EXPECT_EQ(client.Get(ok)->status, 200);

    // Every request line, exactly as received.
    std::ifstream in(log);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    ASSERT_GE(lines.size(), 9u);
    // Log lines hold the method and the target with its query, and control requests are logged as
    // well.
    EXPECT_EQ(lines[0], "GET /aobao/III/ok.php?pid=abc");
    EXPECT_EQ(lines[1], "GET /control/faults?fail=/aobao/III/ok.php");
    // ok.php was asked six times: the first success, the 500, the closed connection, the stall,
    // the 300 ms delay and the last request. Requests that got no answer are logged too.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "GET /aobao/III/ok.php?pid=abc"), 6);
    s.Stop();
    std::filesystem::remove(log);
}

// A distant picture host: every picture waits at least the smallest delay, a
// share of them fail with 503, the same seed fails the same asks, a picture
// that failed can come on a later ask, and other paths answer as before.
TEST(ProxyServerOptions, PictureHostDelaysAndFailsRepeatably) {
    struct Run {
        std::vector<int> statuses; // 20 pictures, then the same 20 again
        std::string stats;
    };
    // Each run starts a fresh server from the seed, with every picture delayed 10 to 20 ms and 30
    // percent failing. Two runs with one seed therefore draw the same outcomes.
    const auto run = [](std::uint64_t seed) {
        ProxyOptions o;
        o.port = 0;
        o.seed = seed;
        o.control = true;
        o.faults.picture_delay_min_ms = 10;
        o.faults.picture_delay_max_ms = 20;
        o.faults.picture_fail_percent = 30;
        ProxyServer s(o);
        EXPECT_GT(s.Start(), 0);
        httplib::Client client("127.0.0.1", s.port());
        client.set_read_timeout(5);
        Run r;
        for (int round = 0; round < 2; ++round) {
            // The first 20 catalogue items, asked at the 160x160 size in both rounds.
            for (std::size_t i = 0; i < 20; ++i) {
                const std::string path =
                    "/pic/" + std::to_string(s.catalogue().items()[i].num_iid) + "_160x160.jpg";
                const auto t0 = std::chrono::steady_clock::now();
                const auto answer = client.Get(path);
                // Every answer, including a failure, arrives no sooner than the 10 ms minimum
                // delay.
                EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(10)) << path;
                // -1 marks a request with no answer; it would spoil the count of 200 and 503
                // answers below.
                r.statuses.push_back(answer ? answer->status : -1);
            }
        }
        EXPECT_EQ(client.Get("/aobao/III/pindao.html")->status, 200) << "only pictures fail";
        r.stats = client.Get("/control/stats")->body;
        s.Stop();
        return r;
    };
    const Run first = run(7);
    EXPECT_EQ(run(7).statuses, first.statuses) << "the same seed, the same outcomes";
    EXPECT_NE(run(8).statuses, first.statuses) << "another seed, other outcomes";

    const auto failed = std::count(first.statuses.begin(), first.statuses.end(), 503);
    // Every one of the 40 answers was either 200 or 503.
    EXPECT_EQ(std::count(first.statuses.begin(), first.statuses.end(), 200) + failed, 40);
    EXPECT_GT(failed, 0);
    EXPECT_LT(failed, 40);
    // The server's own picture_failures counter agrees with the 503 answers the client saw.
    EXPECT_NE(first.stats.find("picture_failures=" + std::to_string(failed) + "\n"), std::string::npos)
        << first.stats;
    bool cameLater = false;
    // A picture that failed in the first round and was served in the second shows that each ask is
    // drawn anew, not once for each picture.
    for (std::size_t i = 0; i < 20; ++i)
        cameLater = cameLater || (first.statuses[i] == 503 && first.statuses[20 + i] == 200);
    EXPECT_TRUE(cameLater) << "a picture asked again is drawn anew";
}

// The picture host's faults switched at run time, credit icons included.
TEST(ProxyServerOptions, PictureFaultsUnderControl) {
    ProxyOptions o;
    o.port = 0;
    o.control = true;
    ProxyServer s(o);
    ASSERT_GT(s.Start(), 0);
    httplib::Client client("127.0.0.1", s.port());
    client.set_read_timeout(5);
    const std::string picture = "/pic/" + std::to_string(s.catalogue().items()[0].num_iid) + "_sum.jpg";
    // The first credit icon is included because icons follow the picture faults too.
    const std::string icon = "/newrank/" + tables::CreditIcons()[0];
    // Each step sends one control request, then checks what a picture and an icon answer. A
    // rejected request (400) leaves the previous setting in force: after percent 0, the refused
    // 101, the reversed range 9-3 and the x value all keep pictures at 200.
    const struct {
        const char* target;
        int status;
        int pictures; // what a picture and an icon answer afterwards
    } steps[] = {
        {"/control/faults?picture_fail_percent=100", 200, 503},
        {"/control/faults?picture_fail_percent=0&picture_delay_ms=5-5", 200, 200},
        {"/control/faults?picture_fail_percent=101", 400, 200},
        {"/control/faults?picture_delay_ms=9-3", 400, 200},
        {"/control/faults?picture_delay_ms=x", 400, 200},
        {"/control/faults?picture_fail_percent=100", 200, 503},
        {"/control/reset", 200, 200},
    };
    for (const auto& step : steps) {
        EXPECT_EQ(client.Get(step.target)->status, step.status) << step.target;
        EXPECT_EQ(client.Get(picture)->status, step.pictures) << step.target;
        EXPECT_EQ(client.Get(icon)->status, step.pictures) << step.target;
    }
    // The 5-5 delay set earlier no longer shows after reset.
    EXPECT_EQ(s.faults().picture_delay_max_ms, 0) << "reset clears the picture faults";
}

// The control paths are there only with the control option; without it they
// are unknown paths, and a request to them switches no fault on.
TEST(ProxyServerOptions, ControlPathsOnlyWithTheControlOption) {
    struct Case {
        const char* target;
        int status; // with the option; without it, 404
    };
    const Case cases[] = {
        {"/control/ping", 200},
        {"/control/stats", 200},
        {"/control/faults?delay_ms=1&fail=/aobao/III/ok.php", 200},
        {"/control/nothing", 404},
    };
    // The same requests go to a server without the option and to one with it.
    for (const bool control : {false, true}) {
        ProxyOptions o;
        o.port = 0;
        o.control = control;
        ProxyServer s(o);
        ASSERT_GT(s.Start(), 0);
        httplib::Client client("127.0.0.1", s.port());
        for (const Case& c : cases) {
            auto res = client.Get(c.target);
            ASSERT_TRUE(res) << c.target;
            // Without the option, every control path is unknown and answers 404.
            EXPECT_EQ(res->status, control ? c.status : 404) << c.target << " control " << control;
        }
        // The faults request in the list set delay_ms to 1 only where control paths exist.
        EXPECT_EQ(s.faults().delay_ms, control ? 1 : 0);
        // The same request put ok.php on the fail list, so with control it answers 500. The reset
        // then clears that, and both servers answer 200.
        EXPECT_EQ(client.Get("/aobao/III/ok.php?pid=abc")->status, control ? 500 : 200) << control;
        EXPECT_EQ(client.Get("/control/reset")->status, control ? 200 : 404);
        EXPECT_EQ(client.Get("/aobao/III/ok.php?pid=abc")->status, 200) << control;
    }
}

TEST(ProxyServerOptions, StopWakesAStalledRequest) {
    ProxyOptions o;
    o.port = 0;
    o.stall_ms = 60000;
    // The stall path is set in the options, so no control path is needed for it.
    o.faults.stall_paths = {"/aobao/III/ok.php"};
    auto s = std::make_unique<ProxyServer>(o);
    ASSERT_GT(s->Start(), 0);
    // The client expects no answer. Its 30 second timeout is still under the 60 second stall, so
    // the end has to come from Stop.
    std::thread client([port = s->port()] {
        httplib::Client c("127.0.0.1", port);
        c.set_read_timeout(30);
        EXPECT_FALSE(c.Get("/aobao/III/ok.php?pid=a"));
    });
    // Waits until the server has counted the request, so Stop is called while that request is
    // stalled.
    while (s->Hits("/aobao/III/ok.php") == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const auto t0 = std::chrono::steady_clock::now();
    s->Stop();
    // Joining before taking the time counts both the stop and the client's end in the 10 second
    // bound.
    client.join();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(10))
        << "not held for the full stall";
}

TEST(ProxyServerOptions, CommandLine) {
    ProxyOptions o;
    ProxyAction action = ProxyAction::ShowHelp;
    std::string error;
    // A repeated --fail-path adds to the set instead of replacing it.
    ASSERT_TRUE(ParseOptions({"--port", "0", "--gbk", "--seed", "9", "--fail-path", "/a", "--fail-path", "/b",
                              "--release-version", "v2.0", "--delay-ms", "5", "--control"},
                             o, action, error))
        << error;
    EXPECT_EQ(action, ProxyAction::Serve);
    EXPECT_FALSE(ProxyOptions{}.control) << "the control paths are off by default";
    // The default version is "v" followed by the build's version macro.
    EXPECT_EQ(ProxyOptions{}.version, "v" VELMORA_VERSION) << "a default proxy announces no update";
    EXPECT_TRUE(o.control);
    EXPECT_EQ(o.port, 0);
    EXPECT_TRUE(o.gbk);
    EXPECT_EQ(o.seed, 9u);
    EXPECT_EQ(o.faults.fail_paths, (std::set<std::string>{"/a", "/b"}));
    EXPECT_EQ(o.version, "v2.0");
    EXPECT_EQ(o.faults.delay_ms, 5);
    EXPECT_EQ(o.faults.picture_delay_max_ms, 0) << "pictures are immediate by default";
    // Parsing into the same options again changes only the named fields. "150-400" gives the
    // minimum and maximum picture delay.
    ASSERT_TRUE(
        ParseOptions({"--picture-delay-ms", "150-400", "--picture-fail-percent", "5"}, o, action, error));
    EXPECT_EQ(o.faults.picture_delay_min_ms, 150);
    EXPECT_EQ(o.faults.picture_delay_max_ms, 400);
    EXPECT_EQ(o.faults.picture_fail_percent, 5);
    // A single number sets both ends of the range to that value.
    ASSERT_TRUE(ParseOptions({"--picture-delay-ms", "250"}, o, action, error));
    EXPECT_EQ(o.faults.picture_delay_min_ms, 250);
    EXPECT_EQ(o.faults.picture_delay_max_ms, 250);
    // Each of these is refused: a port above 65535, a reversed range, a negative or half-open
    // range, an upper bound of 600001, a percent over 100, an option missing its value, an unknown
    // option, a quote in the version, a newline in the update name, and a negative delay.
    for (const std::vector<std::string>& bad : {std::vector<std::string>{"--port", "70000"},
                                                {"--picture-delay-ms", "400-150"},
                                                {"--picture-delay-ms", "-5"},
                                                {"--picture-delay-ms", "5-"},
                                                {"--picture-delay-ms", "1-600001"},
                                                {"--picture-fail-percent", "101"},
                                                {"--port"},
                                                {"--bogus", "1"},
                                                {"--release-version", "v\"1"},
                                                {"--update-name", "a\nb"},
                                                {"--delay-ms", "-1"}}) {
        // Fresh options each time, so one bad case cannot hide behind values left over from
        // another.
        ProxyOptions p;
        EXPECT_FALSE(ParseOptions(bad, p, action, error)) << bad[0];
    }
    // --help and --version end the reading: what follows them is not looked at.
    const struct {
        std::vector<std::string> args;
        ProxyAction action;
    } asks[] = {
        {{"--help"}, ProxyAction::ShowHelp},
        {{"-h"}, ProxyAction::ShowHelp},
        {{"--version"}, ProxyAction::ShowVersion},
        {{"--port", "0", "--version"}, ProxyAction::ShowVersion},
        {{"--gbk", "--help", "--port", "70000"}, ProxyAction::ShowHelp},
    };
    // Each ask must parse as a success, even with a bad port after --help, and must set its
    // action.
    for (const auto& ask : asks) {
        ProxyOptions p;
        ASSERT_TRUE(ParseOptions(ask.args, p, action, error)) << ask.args.back();
        EXPECT_EQ(action, ask.action) << ask.args.back();
    }
}
