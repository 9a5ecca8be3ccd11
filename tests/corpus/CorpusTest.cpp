// Every file of the hostile-answer corpus served by a local server to the real
// component, with the result it must give: false, or the rows as written, and
// pages built from those rows by the real page builders that hold nothing
// unsafe. Nothing may be written to stderr on the way.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <span>
#include <sstream>
#include <string>

#include "HtmlScan.h"
#include "LocalServer.h"
#include "browse/SellerPages.h"
#include "pages/HtmlSafe.h"
#include "search/ResultPages.h"
#include "search/Tab.h"
#include "service/Data.h"
#include "service/Request.h"
#include "service/Taobao_Itemcats.h"
#include "service/Taobao_Items.h"
#include "service/Taobaoke_Items.h"
#include "service/Taobaoke_Items_Convert.h"
#include "update/ok.h"

namespace {

// Which component a corpus row drives, and so which request Fetch sends.
enum class Comp { Search, Cats, Shop, Convert, Soft };
// How the local server delivers a corpus file for one row.
enum class Serve {
    Body,      // 200 with the file
    Status500, // the file with status 500
    Redirect,  // 302 to the same server
    CutShort,  // half the file, then the connection closes
    Oversize,  // the file padded with blanks to 5 MiB
    Stall,     // accepted, never answered
};

// One corpus case. A nullptr or -1 field means that part of the result is not compared.
struct Row {
    const char* file;
    Comp comp;
    Serve serve;
    bool ok;                      // Fetch / GetSoftInfo
    int rows;                     // rows up to the first without a key (-1: not checked)
    const char* first;            // key of row 0 (soft information: Version); nullptr: not checked
    const char* total;            // total_results of row 0; nullptr: not checked
    const char* absent = nullptr; // text no generated page may hold
};

// Short alias so each table row stays on one line.
constexpr Serve B = Serve::Body;

// One row per file; what each must give.
const Row CorpusRows[] = {
    // Sound answers, and the same bytes badly delivered.
    {"search/sound.xml", Comp::Search, B, true, 3, "新款连衣裙0", "3"},
    {"search/sound.xml", Comp::Search, Serve::Status500, false, -1, nullptr, nullptr},
    {"search/sound.xml", Comp::Search, Serve::Redirect, false, -1, nullptr, nullptr},
    {"search/sound.xml", Comp::Search, Serve::CutShort, false, -1, nullptr, nullptr},
    {"search/sound.xml", Comp::Search, Serve::Oversize, false, -1, nullptr, nullptr},
    {"search/long-titles-1mib.xml", Comp::Search, B, true, 40, nullptr, "40"},
    {"search/utf8-bom.xml", Comp::Search, B, true, 3, "新款连衣裙0", "3"},
    {"search/empty.xml", Comp::Search, B, false, -1, nullptr, nullptr},
    {"search/marker-missing.xml", Comp::Search, B, false, -1, nullptr, nullptr},
    // Broken text and encodings.
    {"search/truncated.xml", Comp::Search, B, false, -1, nullptr, nullptr},
    {"search/no-declaration-gbk-bytes.xml", Comp::Search, B, false, -1, nullptr, nullptr},
    {"search/declared-utf8-gbk-bytes.xml", Comp::Search, B, false, -1, nullptr, nullptr},
    {"search/euc-jp-bad-byte.xml", Comp::Search, B, false, -1, nullptr, nullptr},
    {"search/utf16le-bom.xml", Comp::Search, B, true, 3, "新款连衣裙0", "3"},
    {"search/utf16be-no-bom.xml", Comp::Search, B, true, 3, "新款连衣裙0", "3"},
    {"search/utf16-declared-8bit-body.xml", Comp::Search, B, false, -1, nullptr, nullptr},
    {"search/ebcdic.xml", Comp::Search, B, false, -1, nullptr, nullptr},
    // Declarations and entities.
    {"search/xxe-file.xml", Comp::Search, B, false, -1, nullptr, nullptr},
    {"search/xxe-http.xml", Comp::Search, B, false, -1, nullptr, nullptr},
    {"search/parameter-entity-dtd.xml", Comp::Search, B, false, -1, nullptr, nullptr},
    {"search/billion-laughs.xml", Comp::Search, B, false, -1, nullptr, nullptr},
    {"search/quadratic-blowup.xml", Comp::Search, B, false, -1, nullptr, nullptr},
    {"search/attlist-defaults.xml", Comp::Search, B, false, -1, nullptr, nullptr},
    // Shapes.
    {"search/nesting-20000.xml", Comp::Search, B, false, -1, nullptr, nullptr},
    {"search/field-with-children.xml", Comp::Search, B, false, -1, nullptr, nullptr},
    {"search/items-10000.xml", Comp::Search, B, true, 64, "t0", "10000"},
    {"search/attributes-20000.xml", Comp::Search, B, false, -1, nullptr, nullptr},
    {"search/attributes-256.xml", Comp::Search, B, true, 3, "新款连衣裙0", "3"},
    // Values: totals and scores stay text; the pages make them harmless.
    {"search/total-negative.xml", Comp::Search, B, true, 3, nullptr, "-5"},
    {"search/total-huge.xml", Comp::Search, B, true, 3, nullptr, "99999999999999999999999"},
    {"search/total-not-a-number.xml", Comp::Search, B, true, 3, nullptr, "abc"},
    {"search/credit-scores.xml", Comp::Search, B, true, 4, "c0", "3", "/newrank/"},
    {"search/titles-script.xml", Comp::Search, B, true, 13, "<script>alert(1)</script>x", "3"},
    {"search/quadratic-title.xml", Comp::Search, B, true, 3, nullptr, "3"},
    // Categories.
    {"itemcats/truncated.xml", Comp::Cats, B, false, -1, nullptr, nullptr},
    {"itemcats/field-with-children.xml", Comp::Cats, B, false, -1, nullptr, nullptr},
    {"itemcats/items-10000.xml", Comp::Cats, B, true, 101, "0", nullptr},
    {"itemcats/utf16le-bom.xml", Comp::Cats, B, true, 1, "1", nullptr},
    {"itemcats/gbk.xml", Comp::Cats, B, true, 1, "1", nullptr},
    // A seller's shop.
    {"items/sound.xml", Comp::Shop, B, true, 3, "<span class=H>新款</span>0", "3"},
    {"items/titles-script.xml", Comp::Shop, B, true, 13, "<script>alert(1)</script>x", "13"},
    {"items/quadratic-title.xml", Comp::Shop, B, true, 1, nullptr, "1"},
    {"items/attributes-on-item.xml", Comp::Shop, B, false, -1, nullptr, nullptr},
    {"items/total-huge.xml", Comp::Shop, B, true, 2, "新款连衣裙0", "99999999999999999999"},
    {"items/location-with-children.xml", Comp::Shop, B, false, -1, nullptr, nullptr},
    // Click-link conversion: links stay as written; the window opens only http(s).
    {"convert/unsafe-links.xml", Comp::Convert, B, true, 2, "t", "2"},
    {"convert/truncated.xml", Comp::Convert, B, false, -1, nullptr, nullptr},
    // Software information: first = Version.
    {"softinfo/sound.txt", Comp::Soft, B, true, -1, "v2.0", nullptr},
    {"softinfo/invalid-utf8.txt", Comp::Soft, B, true, -1, "", nullptr},
    {"softinfo/overlong-utf8.txt", Comp::Soft, B, true, -1, "", nullptr},
    {"softinfo/unclosed-quote.txt", Comp::Soft, B, true, -1, "", nullptr},
    {"softinfo/nul-bytes.txt", Comp::Soft, B, true, -1, "", nullptr},
    {"softinfo/error.txt", Comp::Soft, B, false, -1, nullptr, nullptr},
    {"softinfo/sound.txt", Comp::Soft, Serve::Status500, false, -1, nullptr, nullptr},
    {"softinfo/sound.txt", Comp::Soft, Serve::Redirect, false, -1, nullptr, nullptr},
    {"softinfo/sound.txt", Comp::Soft, Serve::CutShort, false, -1, nullptr, nullptr},
    {"softinfo/sound.txt", Comp::Soft, Serve::Stall, false, -1, nullptr, nullptr},
};

// Reads in binary mode so BOMs, NUL bytes and non-UTF-8 bytes reach the server untouched. A
// missing file throws, which fails the test rather than serving an empty body.
std::string ReadFile(const std::string& name) {
    std::ifstream f(std::string(VELMORA_CORPUS_DIR) + "/" + name, std::ios::binary);
    if (!f) throw std::runtime_error("corpus file missing: " + name);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// Installs the handler for one delivery mode. Apart from Body and Oversize, each mode changes
// status, headers, completeness or timing rather than the bytes of the file.
void ServeAs(LocalServer& server, Serve how, const std::string& body) {
    switch (how) {
    case Serve::Body:
        server.Serve(body);
        return;
    case Serve::Status500:
        // The table uses this only with sound files, so a false result shows the component rejects
        // the status even though the body is a valid answer.
        server.Respond([body](const httplib::Request&, httplib::Response& res) {
            res.status = 500;
            res.set_content(body, "text/xml");
        });
        return;
    case Serve::Redirect: {
        // The redirect target is on the same server, and the table expects false for every
        // redirected case.
        const std::string to = server.Base() + "/elsewhere";
        server.Respond([body, to](const httplib::Request&, httplib::Response& res) {
            res.status = 302;
            res.set_header("Location", to);
            res.set_content(body, "text/xml");
        });
        return;
    }
    case Serve::CutShort:
        server.Respond([body](const httplib::Request&, httplib::Response& res) {
            // Announces the full length but writes only half the bytes, and returning false ends
            // the transfer. The client therefore sees a body shorter than its declared length.
            res.set_content_provider(body.size(), "text/xml",
                                     [body](size_t, size_t, httplib::DataSink& sink) {
                                         sink.write(body.data(), body.size() / 2);
                                         return false; // the connection closes mid-body
                                     });
        });
        return;
    case Serve::Oversize: {
        std::string big = body;
        // Blanks after the root element keep the XML well-formed, so the table's false result here
        // rests on size alone.
        big.resize(size_t(5) * 1024 * 1024, ' '); // blanks after the root: still well-formed
        server.Serve(big);
        return;
    }
    case Serve::Stall:
        // Hold is set before Serve, so the request is accepted but left waiting.
        server.Hold(); // the request is accepted and waits until the server goes
        server.Serve(body);
        return;
    }
}

// stderr redirected into a file while alive; Text() is what was written.
class StderrCapture {
public:
    // Flushes first so earlier buffered output still goes to the real stderr. It then keeps a
    // duplicate of descriptor 2 and points 2 at a temporary file, catching stdio writes and direct
    // descriptor writes alike.
    StderrCapture() {
        std::fflush(stderr);
        m_file = std::tmpfile();
        m_saved = ::dup(2);
        ::dup2(::fileno(m_file), 2);
    }
    // Restores descriptor 2 before closing the file. If Text already restored it, Restore returns
    // at once.
    ~StderrCapture() { Restore(), std::fclose(m_file); }
    // Restores first, which flushes stderr into the file, so the read sees everything written
    // while captured. Rewinding makes the read start from the first byte.
    std::string Text() {
        Restore();
        std::string s;
        std::rewind(m_file);
        char buf[512];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, m_file)) > 0)
            s.append(buf, n);
        return s;
    }

private:
    // m_saved of -1 means already restored, so repeat calls do nothing. The flush before dup2
    // makes buffered bytes land in the file, not on the real stderr.
    void Restore() {
        if (m_saved < 0) return;
        std::fflush(stderr);
        ::dup2(m_saved, 2);
        ::close(m_saved);
        m_saved = -1;
    }
    // Opened by tmpfile in the constructor and closed only by the destructor.
    std::FILE* m_file = nullptr;
    int m_saved = -1;
};

// What a component gave for one row, in the form the table compares.
struct Result {
    bool ok = false;
    int rows = 0;
    std::string first;
    std::string total;
    // Empty when the fetch failed or the component builds no pages.
    std::vector<std::string> pages; // generated from the rows
};

// Counts leading rows whose key member, given as a pointer to member, is non-empty, stopping at
// the first empty one or at the array size. Keys "a", "b", "" give 2.
template <class Rows, class Key> int CountRows(const Rows& rows, Key key) {
    int n = 0;
    while (n < static_cast<int>(rows.size()) && !(rows[n].*key).empty())
        ++n;
    return n;
}

// Builds the three search pages in a fixed order: list, picture, then seller list. Pages are
// checked by index, so this order must match the allowed sets Reference builds. The seller list
// uses the grey colour "#404040 ".
std::vector<std::string> SearchPages(const ATbk_Items_Info& rows) {
    TAB tab;
    CopyRowsToTab(&rows, tab);
    auto sellers = std::make_unique<ASHOP_ITEM>();
    return {BuildListPage(tab), BuildPicturePage(tab),
            BuildSellerList(std::span<const Tbk_Items_Info>(tab.Items), "#404040 ", *sellers)};
}

// Shop pages are built the same way, list then picture. The nick "s" matches cond.nicks in Fetch.
std::vector<std::string> ShopPages(const ATb_Items_Info& rows) {
    auto shop = std::make_unique<SHOP_ITEM>();
    shop->Nick = "s";
    CopyShopRows(rows, *shop);
    return {ShopListPageHtml(*shop), ShopPicturePageHtml(*shop)};
}

// Runs one real component against the server's base URL and gathers ok, row count, row 0's key and
// total, and generated pages. Rows are read through the pointer the component set, and only after
// a successful fetch.
Result Fetch(Comp comp, const std::string& base) {
    Result r;
    switch (comp) {
    case Comp::Search: {
        TTaobaoke_Items c;
        Tbk_Items_Cond cond;
        cond.pid = PublisherId, cond.url = base + TbkItemsPath, cond.cid = "0";
        const ATbk_Items_Info* rows = nullptr;
        r.ok = c.Fetch(cond, {}, rows);
        if (r.ok) {
            r.rows = CountRows(*rows, &Tbk_Items_Info::title);
            // Row 0 is read even when the count is 0, in which case its key compares as empty.
            r.first = (*rows)[0].title, r.total = (*rows)[0].total_results;
            r.pages = SearchPages(*rows);
        }
        break;
    }
    case Comp::Cats: {
        TTaobao_Itemcats c;
        Tb_Itemcats_Cond cond;
        cond.pid = PublisherId, cond.url = base + TbItemcatsPath, cond.parent_cid = "0";
        const ATb_Itemcats_Info* rows = nullptr;
        r.ok = c.Fetch(cond, {}, rows);
        // Categories are keyed by cid, have no total and build no pages.
        if (r.ok) r.rows = CountRows(*rows, &Tb_Itemcats_Info::cid), r.first = (*rows)[0].cid;
        break;
    }
    case Comp::Shop: {
        TTaobao_Items c;
        Tb_Items_Cond cond;
        cond.pid = PublisherId, cond.url = base + TbItemsPath, cond.nicks = "s", cond.page_no = "1";
        const ATb_Items_Info* rows = nullptr;
        r.ok = c.Fetch(cond, {}, rows);
        if (r.ok) {
            r.rows = CountRows(*rows, &Tb_Items_Info::title);
            r.first = (*rows)[0].title, r.total = (*rows)[0].total_results;
            r.pages = ShopPages(*rows);
        }
        break;
    }
    case Comp::Convert: {
        TTaobaoke_Items_Convert c;
        Tbk_Items_Convert_Cond cond;
        // Conversion rows are counted and compared, but no pages are built from them.
        cond.pid = PublisherId, cond.url = base + TbkItemsConvertPath, cond.num_iids = "1,2,";
        const ATbk_Items_Convert_Info* rows = nullptr;
        r.ok = c.Fetch(cond, {}, rows);
        if (r.ok) {
            r.rows = CountRows(*rows, &Tbk_Items_Convert_Info::title);
            r.first = (*rows)[0].title, r.total = (*rows)[0].total_results;
        }
        break;
    }
    case Comp::Soft: {
        TOK ok;
        SOFT_INFO info;
        // The version is taken whatever GetSoftInfo returns. Rows expecting failure leave it
        // unchecked, while malformed text files are expected to succeed with an empty version.
        r.ok = ok.GetSoftInfo(base + OkPath, PublisherId, info);
        r.first = info.Version;
        break;
    }
    }
    return r;
}

// What a page built from a sound answer may hold, per page kind.
const std::vector<htmlscan::Allowed>& Reference(Comp comp) {
    // Parses a sound answer straight from its file, without the server, and turns each page it
    // yields into an allowed set: the page's own markup plus the listed inline tags titles may
    // carry. A sound file that fails to parse throws.
    static const auto build = [](Comp c, const char* file) {
        std::vector<htmlscan::Allowed> a;
        if (c == Comp::Search) {
            TTaobaoke_Items t;
            const ATbk_Items_Info* rows = nullptr;
            if (!t.ParseAnswer({}, ReadFile(file), rows)) throw std::runtime_error("sound answer unread");
            for (const std::string& p : SearchPages(*rows))
                a.push_back(htmlscan::AllowedFrom(p, {"span", "b", "strong", "em", "i", "font"}));
        } else {
            TTaobao_Items t;
            const ATb_Items_Info* rows = nullptr;
            if (!t.ParseAnswer({}, ReadFile(file), rows)) throw std::runtime_error("sound answer unread");
            for (const std::string& p : ShopPages(*rows))
                a.push_back(htmlscan::AllowedFrom(p, {"span", "b", "strong", "em", "i", "font"}));
        }
        return a;
    };
    // Static locals, so each reference is built once, on first use, and shared by every later row.
    static const auto search = build(Comp::Search, "search/sound.xml");
    static const auto shop = build(Comp::Shop, "items/sound.xml");
    // Only Search and Shop rows ever produce pages, so other kinds fall to the shop set without it
    // being used.
    return comp == Comp::Search ? search : shop;
}

// Suffix for the trace label, so the same file served in several ways gets distinct names.
const char* ServeName(Serve s) {
    switch (s) {
    case Serve::Body:
        return "";
    case Serve::Status500:
        return " (status 500)";
    case Serve::Redirect:
        return " (redirect)";
    case Serve::CutShort:
        return " (closed mid-body)";
    case Serve::Oversize:
        return " (padded to 5 MiB)";
    case Serve::Stall:
        return " (never answered)";
    }
    return "";
}

TEST(Corpus, EveryAnswerGivesItsDefinedResult) {
    // Each row gets its own server and a fresh capture. ASSERT_EQ on ok returns from the whole
    // test, so a mismatch stops all later rows.
    for (const Row& row : CorpusRows) {
        const std::string name = std::string(row.file) + ServeName(row.serve);
        SCOPED_TRACE(name);
        const std::string body = ReadFile(row.file);
        Result r;
        std::string err;
        {
            // The server lives only for this block, so a request held by a Stall case is released
            // before the next row starts.
            LocalServer server;
            ServeAs(server, row.serve, body);
            // The capture starts after the server is set up and is read before the block ends, so
            // only writes made during Fetch count.
            StderrCapture capture;
            r = Fetch(row.comp, server.Base());
            err = capture.Text();
        }
        EXPECT_EQ(err, "") << "written to stderr";
        ASSERT_EQ(r.ok, row.ok);
        if (row.rows >= 0) {
            EXPECT_EQ(r.rows, row.rows);
        }
        if (row.first) {
            EXPECT_EQ(r.first, row.first);
        }
        if (row.total) {
            EXPECT_EQ(r.total, row.total);
        }
        // Pages exist only for successful Search and Shop fetches, and page k is checked against
        // reference set k.
        if (!r.pages.empty()) {
            const auto& allowed = Reference(row.comp);
            for (size_t k = 0; k < r.pages.size(); ++k) {
                EXPECT_EQ(htmlscan::Unsafe(r.pages[k], allowed[k]), "") << "page " << k;
                if (row.absent) {
                    EXPECT_EQ(r.pages[k].find(row.absent), std::string::npos) << "page " << k;
                }
                // Pages are written through a data: URL, which takes 2 MB at most.
                EXPECT_LT(r.pages[k].size(), size_t(2) * 1000 * 1000) << "page " << k;
            }
        }
    }
}

// The oracle itself finds what it must: a page with a script the title let in
// is caught, and so is every other kind of unsafe markup.
TEST(Corpus, PageCheckCatchesUnsafeMarkup) {
    // The bare list page is checked first and must pass, so any report below can only come from
    // the appended snippet.
    const htmlscan::Allowed& allowed = Reference(Comp::Search)[0];
    const std::string page = BuildListPage(TAB{});
    EXPECT_EQ(htmlscan::Unsafe(page, allowed), "");
    // The snippets cover script elements, event handlers, script and data links, style attributes,
    // an entity-hidden scheme and iframes.
    for (const char* bad : {"<script>x</script>", "<img src=x onerror=y>", "<a href=\"javascript:x\">a</a>",
                            "<a href=' data:text/html,x'>a</a>", "<b style=\"x\">b</b>", "<svg onload=x>",
                            "<a href=\"java&#115;cript:x\">a</a>", "<iframe src=x></iframe>"})
        EXPECT_NE(htmlscan::Unsafe(page + bad, allowed), "") << bad;
}

} // namespace
