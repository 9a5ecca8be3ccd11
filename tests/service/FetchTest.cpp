// Fetch end to end against a loopback server, for each of the four components.
#include "platform/Codec.h"
#include "service/Taobao_Itemcats.h"
#include "service/Taobao_Items.h"
#include "service/Taobaoke_Items.h"
#include "service/Taobaoke_Items_Convert.h"
#include "service/Text.h"
#include "tests/support/LocalServer.h"

#include <gtest/gtest.h>

#include <atomic>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// What each component needs to be driven the same way: valid conditions, how to
// break its own requirement, and the field that identifies a row.
template <class C> struct Kit;

// Valid sets only cid. Unmet clears both cid and keyword, and IncompleteConditionsSendNothing
// expects that to make Fetch return false with no request sent.
template <> struct Kit<TTaobaoke_Items> {
    static constexpr const char* Path = TbkItemsPath;
    static Tbk_Items_Cond Valid() {
        Tbk_Items_Cond c;
        c.cid = "0";
        return c;
    }
    static void Unmet(Tbk_Items_Cond& c) { c.cid.clear(), c.keyword.clear(); }
    // A pointer to data member, applied as rows[i].*K::Key by the fixture, so one test body can
    // read the identifying field of any component's row type.
    static constexpr auto Key = &Tbk_Items_Info::title;
    // The element name Answer writes for each item's key; it must name the same field that Key
    // points to, or the tests would read empty rows.
    static constexpr const char* KeyName = "title";
};

template <> struct Kit<TTaobao_Itemcats> {
    static constexpr const char* Path = TbItemcatsPath;
    static Tb_Itemcats_Cond Valid() {
        Tb_Itemcats_Cond c;
        c.parent_cid = "0";
        return c;
    }
    static void Unmet(Tb_Itemcats_Cond& c) { c.cids.clear(), c.parent_cid.clear(); }
    // Category rows are told apart by cid rather than by title.
    static constexpr auto Key = &Tb_Itemcats_Info::cid;
    static constexpr const char* KeyName = "cid";
};

template <> struct Kit<TTaobao_Items> {
    static constexpr const char* Path = TbItemsPath;
    static Tb_Items_Cond Valid() {
        Tb_Items_Cond c;
        c.nicks = "卖家";
        c.page_no = "1";
        c.order_by = "volume";
        return c;
    }
    // page_no and order_by stay set, so the refusal in the incomplete-conditions test comes from
    // clearing q, cid and nicks together.
    static void Unmet(Tb_Items_Cond& c) { c.q.clear(), c.cid.clear(), c.nicks.clear(); }
    static constexpr auto Key = &Tb_Items_Info::title;
    static constexpr const char* KeyName = "title";
};

template <> struct Kit<TTaobaoke_Items_Convert> {
    static constexpr const char* Path = TbkItemsConvertPath;
    static Tbk_Items_Convert_Cond Valid() {
        Tbk_Items_Convert_Cond c;
        // A comma-separated id list with a trailing comma; ConvertRows checks that this exact form
        // reaches the query string.
        c.num_iids = "1,2,";
        return c;
    }
    static void Unmet(Tbk_Items_Convert_Cond& c) { c.num_iids.clear(); }
    static constexpr auto Key = &Tbk_Items_Convert_Info::title;
    static constexpr const char* KeyName = "title";
};

// One item of a made-up answer: key becomes the text of the key element and extra is appended as
// raw XML after it. A brace with one string, as in {{"&j;"}}, builds a one-item vector.
struct Item {
    Item(std::string k, std::string e = {}, bool with = true)
        : key(std::move(k)), extra(std::move(e)), withKey(with) {}
    std::string key;
    std::string extra;      // more XML inside the item element
    bool withKey = true;    // false: the key element is missing
    bool nestedKey = false; // the key element holds an element
};

// Keys are prefix plus index, e.g. Items(3, "k") gives k0, k1, k2, so the tests can tell which
// answer a row came from.
std::vector<Item> Items(size_t n, const std::string& prefix) {
    std::vector<Item> v;
    for (size_t i = 0; i < n; ++i)
        v.push_back({prefix + std::to_string(i)});
    return v;
}

// The defaults give a UTF-8 declaration, root rsp, a total of 7 and a list element. Decl("") lets
// a test put its own DOCTYPE or declaration in front.
struct Shape {
    std::string decl = R"(<?xml version="1.0" encoding="UTF-8"?>)";
    std::string root = "rsp";
    std::string total = "7";
    bool list = true;
    std::string between; // between item elements

    // The comma operator assigns first and then yields *this, so setters chain as in
    // Shape().Root("anything").
    Shape& Decl(std::string v) { return decl = std::move(v), *this; }
    Shape& Root(std::string v) { return root = std::move(v), *this; }
    Shape& Total(std::string v) { return total = std::move(v), *this; }
    Shape& NoList() { return list = false, *this; }
    Shape& Between(std::string v) { return between = std::move(v), *this; }
};

// An answer in the component's shape: marker, list element, one element per item.
template <class C> std::string Answer(const std::vector<Item>& items, const Shape& s = {}) {
    using T = typename C::Traits;
    const std::string key = Kit<C>::KeyName;
    std::string x = s.decl + "<" + s.root + ">\n";
    // Category answers carry no total_results element; every other component gets one holding the
    // Shape's total.
    if (!std::is_same_v<C, TTaobao_Itemcats>) x += "  <total_results>" + s.total + "</total_results>\n";
    // NoList leaves only the root and the total, which lets tests check that a missing list
    // element still succeeds.
    if (s.list) {
        x += "  <" + std::string(T::ListElement) + ">\n";
        for (const auto& it : items) {
            x += "    <item>";
            // nestedKey takes precedence over withKey: the key element then wraps a <b> child,
            // which the reader has to reject.
            if (it.nestedKey)
                x += "<" + key + "><b>" + it.key + "</b></" + key + ">";
            else if (it.withKey)
                x += "<" + key + ">" + it.key + "</" + key + ">";
            // between follows each item's closing tag, so comments or whitespace can be placed
            // among the items.
            x += it.extra + "</item>\n" + s.between;
        }
        x += "  </" + std::string(T::ListElement) + ">\n";
    }
    return x + "</" + s.root + ">\n";
}

// TCodec takes the target encoding first and UTF-8 as the source; its result builds the bodies of
// the declared-encoding cases.
std::string Iconv(const std::string& in, const char* to) {
    std::string out;
    TCodec(to, "UTF-8").Convert(in, out);
    return out;
}

// Each typed test gets a fresh LocalServer and component. The Kit of the type supplies the
// conditions, the path and the key field.
template <class C> class FetchTest : public ::testing::Test {
protected:
    using K = Kit<C>;
    using Rows = typename C::Rows;
    using Cond = typename C::Cond;
    using Info = typename C::Info;

    // Clears any clock a test set with SetStampClock, so a fixed stamp cannot carry over into
    // later tests.
    void TearDown() override { SetStampClock(nullptr); }

    // The URL is this server's base plus the component's path, so every request in these tests
    // goes to loopback.
    Cond MakeCond() {
        Cond c = K::Valid();
        c.pid = PublisherId;
        c.url = server.Base() + K::Path;
        return c;
    }
    // Passes an empty Info for the names; out is written only when the fetch succeeds, as the
    // failure tests check.
    bool Fetch(const Rows*& out) { return comp.Fetch(MakeCond(), Info{}, out); }
    static const std::string& Key(const Rows& rows, size_t i) { return rows[i].*K::Key; }

    LocalServer server;
    C comp;
};

using Components =
    ::testing::Types<TTaobaoke_Items, TTaobao_Itemcats, TTaobao_Items, TTaobaoke_Items_Convert>;
TYPED_TEST_SUITE(FetchTest, Components);

TYPED_TEST(FetchTest, SuccessReadsRowsAndServerSeesTheBuiltUrl) {
    using C = TypeParam;
    // A fixed clock makes GetStamp return the same value when the URL is rebuilt below, so it can
    // be compared exactly with what the server received.
    const auto when = std::chrono::system_clock::from_time_t(1285372800);
    SetStampClock([when] { return when; });
    // The root is renamed to show that the reader does not check the root element's name.
    this->server.Serve(Answer<C>(Items(3, "k"), Shape().Root("anything")));

    const typename TestFixture::Rows* rows = nullptr;
    ASSERT_TRUE(this->Fetch(rows));
    ASSERT_NE(rows, nullptr);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(this->Key(*rows, i), "k" + std::to_string(i));
    // The component is fresh, so the row just past the three items was never written and reads
    // empty.
    EXPECT_EQ(this->Key(*rows, 3), "");

    typename TestFixture::Info names;
    C::PrepareNames(names);
    // PrepareNames plus BuildUrl with the same conditions and stamp must give exactly the base
    // plus the one path and query the server recorded.
    const std::string url = C::BuildUrl(this->MakeCond(), names, GetStamp());
    ASSERT_EQ(this->server.Targets().size(), 1u);
    EXPECT_EQ(this->server.Base() + this->server.Targets()[0], url);
}

TYPED_TEST(FetchTest, IncompleteConditionsSendNothing) {
    using Conditions = typename TestFixture::Cond;
    this->server.Serve(Answer<TypeParam>(Items(1, "k")));
    // Each breaker removes one requirement: the publisher id, the URL, or the component's own
    // condition from its Kit.
    const std::function<void(Conditions&)> breakers[] = {
        [](Conditions& c) { c.pid.clear(); },
        [](Conditions& c) { c.url.clear(); },
        [](Conditions& c) { TestFixture::K::Unmet(c); },
    };
    for (const auto& breakIt : breakers) {
        Conditions c = this->MakeCond();
        breakIt(c);
        const typename TestFixture::Rows* out = nullptr;
        EXPECT_FALSE(this->comp.Fetch(c, {}, out));
        EXPECT_EQ(out, nullptr);
    }
    // No broken condition may reach the network, so the server must have recorded no request at
    // all.
    EXPECT_TRUE(this->server.Targets().empty());
}

TYPED_TEST(FetchTest, FailuresLeaveRowsAndOutputUntouched) {
    using C = TypeParam;
    using Conditions = typename TestFixture::Cond;
    const std::string good = Answer<C>(Items(2, "old"));
    const std::string closed = LocalServer::ClosedBase();
    // Entity a is ten characters long. Each of b to j is first written with a body of ten '&'
    // characters as a placeholder.
    std::string billion = R"(<?xml version="1.0"?><!DOCTYPE r [<!ENTITY a "aaaaaaaaaa">)";
    for (char e = 'b'; e <= 'j'; ++e)
        billion += std::string("<!ENTITY ") + e + " \"" + std::string(10, '&') + "\">";
    for (char e = 'b'; e <= 'j'; ++e) {
        std::string ref;
        for (int i = 0; i < 10; ++i)
            ref += std::string("&") + char(e - 1) + ";";
        // find returns the first placeholder still present, which belongs to entity e because
        // placeholders are replaced in the order they were written. Each entity then holds ten
        // references to the one before it, so &j; would expand to 10^10 characters.
        billion.replace(billion.find(std::string(10, '&')), 10, ref);
    }
    billion += "]>" + Answer<C>({{"&j;"}}, Shape().Decl(""));
    // The item's key is a reference to an external entity that points at a local file; the
    // expected outcome is a failed fetch.
    const std::string external =
        R"(<?xml version="1.0"?><!DOCTYPE r [<!ENTITY x SYSTEM "file:///etc/hostname">]>)" +
        Answer<C>({{"&x;"}}, Shape().Decl(""));
    // The padding alone is 17 MiB, which puts the body above the 16 MiB size in the case name.
    const std::string oversize =
        Answer<C>({{"big", "<pad>" + std::string(17 * 1024 * 1024, 'x') + "</pad>"}});

    struct Case {
        const char* name;
        std::function<void(LocalServer&, C&, Conditions&)> set;
    };
    // Makes a case that answers every request with this body and status, 200 unless given.
    auto serve = [](std::string body, int status = 200) {
        return [body, status](LocalServer& s, C&, Conditions&) {
            s.Respond([body, status](const httplib::Request&, httplib::Response& res) {
                res.status = status;
                res.set_content(body, "text/xml");
            });
        };
    };
    const Case cases[] = {
        {"connection refused",
         [&](LocalServer&, C&, Conditions& c) { c.url = closed + TestFixture::K::Path; }},
        {"unresolvable host",
         [](LocalServer&, C&, Conditions& c) { c.url = "http://velmora-no-such-host.invalid/x"; }},
        {"no data within the read time-out",
         [](LocalServer& s, C& component, Conditions&) {
             // The read time-out is shortened so that the stalled server makes the fetch fail
             // quickly; the end of each loop turn restores the default.
             component.SetReadTimeoutMs(300);
             s.Stall();
         }},
        {"redirect not followed",
         [&](LocalServer& s, C&, Conditions&) {
             // The target of the redirect answers well; following it would succeed.
             s.Respond([&](const httplib::Request& req, httplib::Response& res) {
                 res.set_content(good, "text/xml");
                 // The redirect target answers 200 with a good body, so the fetch can fail here
                 // only if the client does not follow the 302.
                 if (req.path == "/elsewhere") return;
                 res.status = 302;
                 res.set_header("Location", s.Base() + "/elsewhere");
             });
         }},
        {"status 404", serve(good, 404)},
        {"status 500", serve(good, 500)},
        {"not XML", serve("<html><body>oops")},
        {"truncated XML", serve(good.substr(0, good.size() / 2))},
        {"empty body", serve("")},
        {"marker missing",
         serve("<rsp><error_response><code>27</code><msg>Invalid sign</msg></error_response></rsp>")},
        {"external entity", serve(external)},
        {"billion laughs", serve(billion)},
        {"body over 16 MiB", serve(oversize)},
        {"declared GBK, bytes invalid",
         serve(R"(<?xml version="1.0" encoding="GBK"?><r>)" + std::string("\x81\x20") + "</r>")},
        {"UTF-8 bytes invalid", serve(Answer<C>({{"\xC3\x28"}}))},
    };

    const typename TestFixture::Rows* rows = nullptr;
    // Each case first fetches a good two-item answer so that rows holds old0 and old1. The broken
    // fetch must then return false, leave out null and keep those rows.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        this->server.Serve(good);
        ASSERT_TRUE(this->Fetch(rows));
        Conditions cond = this->MakeCond();
        c.set(this->server, this->comp, cond);
        // Requests counted so far; the broken fetch may add at most one, and following the
        // redirect would add a second.
        const size_t before = this->server.Targets().size();
        const auto start = std::chrono::steady_clock::now();

        const typename TestFixture::Rows* out = nullptr;
        EXPECT_FALSE(this->comp.Fetch(cond, {}, out));
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(this->Key(*rows, 0), "old0");
        EXPECT_EQ(this->Key(*rows, 1), "old1");
        EXPECT_LE(this->server.Targets().size(), before + 1); // nothing followed
        // The ten-second bound fails the test if entity expansion or a stalled read holds the
        // fetch for long.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
        this->comp.SetReadTimeoutMs(HttpClient::DefaultReadTimeoutMs);
    }
}

TYPED_TEST(FetchTest, ReadingTheAnswer) {
    using C = TypeParam;
    // Asking for five items beyond Capacity checks that extra items are dropped without failing
    // the fetch.
    constexpr size_t cap = C::Traits::Capacity;
    const typename TestFixture::Rows* rows = nullptr;

    // More items than rows: the rows that fit are stored.
    this->server.Serve(Answer<C>(Items(cap + 5, "k")));
    ASSERT_TRUE(this->Fetch(rows));
    EXPECT_EQ(this->Key(*rows, cap - 1), "k" + std::to_string(cap - 1));

    // Entities, CDATA and whitespace arrive as the parser delivers them; a missing
    // element reads as empty; comments and whitespace between items are no items.
    std::vector<Item> items = {{"a &amp; b &#x4E2D;"}, {"<![CDATA[<x>&]]>"}, {"", "", false}, {"  padded "}};
    this->server.Serve(Answer<C>(items, Shape().Between("  <!-- note -->\n")));
    ASSERT_TRUE(this->Fetch(rows));
    // The parser resolves &amp; and the numeric reference, and the CDATA text arrives unescaped.
    EXPECT_EQ(this->Key(*rows, 0), "a & b 中");
    EXPECT_EQ(this->Key(*rows, 1), "<x>&");
    EXPECT_EQ(this->Key(*rows, 2), "");
    EXPECT_EQ(this->Key(*rows, 3), "  padded ");

    // A field element holding an element fails the fetch part-way: the rows were
    // cleared and those before it already hold the new answer.
    this->server.Serve(Answer<C>(Items(5, "old")));
    ASSERT_TRUE(this->Fetch(rows));
    std::vector<Item> nested = Items(4, "new");
    nested[2].nestedKey = true;
    this->server.Serve(Answer<C>(nested));
    const typename TestFixture::Rows* out = nullptr;
    EXPECT_FALSE(this->Fetch(out));
    EXPECT_EQ(out, nullptr);
    // Rows 0 and 1 were written before the nested key in row 2 stopped the read. Rows 2 to 4 read
    // empty because the rows were cleared before parsing.
    EXPECT_EQ(this->Key(*rows, 0), "new0");
    EXPECT_EQ(this->Key(*rows, 1), "new1");
    for (size_t i = 2; i < 5; ++i)
        EXPECT_EQ(this->Key(*rows, i), "") << i;

    // So does a field element with two children.
    this->server.Serve(Answer<C>({{"text<![CDATA[more]]>"}}));
    EXPECT_FALSE(this->Fetch(out));
}

TYPED_TEST(FetchTest, DeclaredEncodingsDecodeToUtf8) {
    using C = TypeParam;
    const std::string text = "女装/女士精品 €";
    // Without a declaration the body is read as UTF-8; each case below adds its own declaration in
    // front.
    const std::string plain = Answer<C>({{text}}, Shape().Decl(""));
    const struct {
        const char* name;
        std::string body;
    } cases[] = {
        {"no declaration", plain},
        {"GBK", R"(<?xml version="1.0" encoding="GBK"?>)" + Iconv(plain, "GBK")},
        {"gb2312 holding GBK bytes", R"(<?xml version='1.0' encoding='gb2312'?>)" + Iconv(plain, "GBK")},
        {"GB18030", R"(<?xml version="1.0" encoding="GB18030"?>)" + Iconv(plain, "GB18030")},
        {"UTF-16LE with BOM",
         "\xFF\xFE" + Iconv(R"(<?xml version="1.0" encoding="UTF-16"?>)" + plain, "UTF-16LE")},
        {"UTF-16BE with BOM",
         "\xFE\xFF" + Iconv(R"(<?xml version="1.0" encoding="UTF-16"?>)" + plain, "UTF-16BE")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        this->server.Serve(c.body);
        const typename TestFixture::Rows* rows = nullptr;
        ASSERT_TRUE(this->Fetch(rows));
        EXPECT_EQ(this->Key(*rows, 0), text);
    }
}

TYPED_TEST(FetchTest, CookiesGoBackOnLaterRequestsOfTheSameComponent) {
    using C = TypeParam;
    const std::string body = Answer<C>(Items(1, "k"));
    // Every answer sets the same cookie, so only what the client sends back shows whether it kept
    // it.
    this->server.Respond([body](const httplib::Request&, httplib::Response& res) {
        res.set_header("Set-Cookie", "sid=42; Path=/");
        res.set_content(body, "text/xml");
    });
    const typename TestFixture::Rows* rows = nullptr;
    ASSERT_TRUE(this->Fetch(rows));
    ASSERT_TRUE(this->Fetch(rows));
    C other;
    ASSERT_TRUE(other.Fetch(this->MakeCond(), {}, rows));
    std::vector<std::string> cookies;
    for (const auto& r : this->server.Requests())
        cookies.push_back(r.cookie);
    ASSERT_EQ(cookies.size(), 3u);
    // The first request has no cookie yet, the second returns the one it was given, and the third
    // comes from a separate component.
    EXPECT_EQ(cookies[0], "");
    EXPECT_EQ(cookies[1], "sid=42");
    EXPECT_EQ(cookies[2], ""); // another component has its own client
}

TYPED_TEST(FetchTest, DefaultReadTimeoutIs15000Ms) {
    // The component and a plain HttpClient both start with the same 15000 ms read time-out.
    EXPECT_EQ(this->comp.ReadTimeoutMs(), 15000);
    EXPECT_EQ(HttpClient().ReadTimeoutMs(), 15000);
}

// The read time-out counts silence, not the length of the exchange: an answer
// whose header lines and body pieces each come within the time-out arrives
// whole even though it takes twice as long.
// Reads a request up to the end of its headers (or until the peer closes).
void ReadRequestHead(int fd) {
    // Collects bytes until the blank line that ends the headers; any body and anything past the
    // headers is discarded. A closed connection or a read error ends the loop.
    std::string request;
    char buf[4096];
    while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) break;
        request.append(buf, static_cast<size_t>(n));
    }
}

// Answers one request on loopback with the given pieces, `gapMs` apart.
class PiecewiseServer {
public:
    // The port is left zero, so the kernel picks a free one, which getsockname reads back. The
    // thread serves exactly one connection.
    PiecewiseServer(std::vector<std::string> pieces, int gapMs) {
        m_listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(m_listener, 1);
        socklen_t len = sizeof a;
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
        m_thread = std::thread([this, pieces = std::move(pieces), gapMs] {
            const int fd = accept(m_listener, nullptr, nullptr);
            ReadRequestHead(fd);
            for (const auto& p : pieces) {
                // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE; a short send stops the
                // rest. The gap is slept after every piece, the last one included.
                if (send(fd, p.data(), p.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(p.size())) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(gapMs));
            }
            close(fd);
        });
    }
    ~PiecewiseServer() {
        // The listener is closed only after the thread has returned from accept and finished
        // sending.
        m_thread.join();
        close(m_listener);
    }
    std::string Url(const char* path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }

private:
    int m_listener = -1;
    int m_port = 0;
    std::thread m_thread;
};

// Status line, headers and the body in four pieces.
std::vector<std::string> AnswerInPieces(const std::string& body) {
    // Eight pieces: four for the status line and headers, then four body quarters, with the last
    // one taking the remainder. A 103-byte body gives body pieces of 25, 25, 25 and 28 bytes.
    const size_t quarter = body.size() / 4;
    return {
        "HTTP/1.1 200 OK\r\n",
        "Content-Type: text/xml\r\n",
        "Connection: close\r\n",
        "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n",
        body.substr(0, quarter),
        body.substr(quarter, quarter),
        body.substr(2 * quarter, quarter),
        body.substr(3 * quarter),
    };
}

TEST(ReadTimeout, RestartsWithEveryHeaderLineAndBodyPiece) {
    const std::string body = Answer<TTaobaoke_Items>(Items(3, "k"));
    PiecewiseServer server(AnswerInPieces(body), 300);
    TTaobaoke_Items comp;
    comp.SetReadTimeoutMs(1000);
    Tbk_Items_Cond cond;
    cond.pid = PublisherId;
    cond.url = server.Url(TbkItemsPath);
    cond.cid = "0";
    const ATbk_Items_Info* rows = nullptr;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(comp.Fetch(cond, {}, rows));
    // Seven 300 ms gaps come before the last piece, about 2.1 s in all. That is more than twice
    // the 1000 ms limit, yet no single silence comes near it.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2000));
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ((*rows)[2].title, "k2");
}

// An answer that trickles in, each piece well within the silence limit, still
// ends at the limit of the whole transfer: a failure, not an abort.
TEST(TransferTimeout, EndsATricklingAnswer) {
    const std::string body = Answer<TTaobaoke_Items>(Items(3, "k"));
    PiecewiseServer server(AnswerInPieces(body), 300);
    TTaobaoke_Items comp;
    comp.SetReadTimeoutMs(1000);
    comp.SetTransferTimeoutMs(1000); // the eight pieces need 2.1 s
    Tbk_Items_Cond cond;
    cond.pid = PublisherId;
    cond.url = server.Url(TbkItemsPath);
    cond.cid = "0";
    const ATbk_Items_Info* rows = nullptr;
    EXPECT_FALSE(comp.Fetch(cond, {}, rows));
    // Running out of transfer time counts as a failed fetch, not as an abort.
    EXPECT_FALSE(comp.IsAborted());
}

// Connection set-up and reading have a limit each. A loopback listener with a
// full accept queue (backlog 0 and one connection nobody accepts) drops further
// connection attempts, which the client repeats about a second later: so a
// connect can be made slow without leaving loopback.
TEST(Timeouts, ConnectAndSilenceEachHaveTheirOwnLimit) {
    struct Case {
        const char* name;
        bool fullQueue;    // the first attempt to connect is dropped
        int roomAfterMs;   // the queue gets room after this long (with fullQueue)
        int answerAfterMs; // after the request was read; -1: never
        bool ok;
        const char* error;
    };
    const Case cases[] = {
        {"slow connect, then slow first byte, each within its limit", true, 300, 1000, true, ""},
        {"connect beyond its limit", true, -1, 0, false, "Timeout was reached"},
        {"silence beyond its limit", false, 0, -1, false, "read time-out"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        // Backlog 0 together with the one filler connection fills the accept queue, so the
        // client's first connect attempt is dropped.
        ASSERT_EQ(listen(listener, 0), 0);
        socklen_t len = sizeof a;
        getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
        int filler = -1;
        if (c.fullQueue) {
            filler = socket(AF_INET, SOCK_STREAM, 0);
            ASSERT_EQ(connect(filler, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        }
        std::atomic<bool> done{false};
        std::thread server([&] {
            // Sleeps in 10 ms steps until the time is up or done is set, so the thread ends soon
            // after the client has its result.
            auto waitFor = [&](int ms) {
                const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
                while (!done && std::chrono::steady_clock::now() < until)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
            };
            if (c.fullQueue) {
                // A negative roomAfterMs means the filler is never accepted, so the client's
                // connect runs into its own limit.
                if (c.roomAfterMs < 0) return;
                waitFor(c.roomAfterMs);
                // Accepting and closing the filler makes room in the queue for the client's
                // repeated attempt.
                close(accept(listener, nullptr, nullptr)); // the filler: room for the client
            }
            pollfd p{listener, POLLIN, 0};
            // Waits up to five seconds for the client's connection and returns if none comes, so
            // join cannot hang on accept.
            if (poll(&p, 1, 5000) != 1) return;
            const int fd = accept(listener, nullptr, nullptr);
            ReadRequestHead(fd);
            if (c.answerAfterMs >= 0) {
                waitFor(c.answerAfterMs);
                const std::string answer =
                    "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
                send(fd, answer.data(), answer.size(), MSG_NOSIGNAL);
            } else {
                // Never answers; done ends this wait once the client has given up.
                waitFor(5000);
            }
            close(fd);
        });

        HttpClient http;
        http.SetConnectTimeoutMs(1500);
        http.SetReadTimeoutMs(1500);
        const auto start = std::chrono::steady_clock::now();
        const HttpResponse r = http.Get("http://127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + "/x");
        const auto took = std::chrono::steady_clock::now() - start;
        // done must be set before join so that a waiting server thread returns at once.
        done = true;
        server.join();
        if (filler >= 0) close(filler);
        close(listener);
        EXPECT_EQ(r.ok, c.ok) << r.error;
        EXPECT_EQ(r.error, c.error);
        if (c.ok) {
            EXPECT_EQ(r.body, "ok");
            // Longer than either limit: neither counted the other's part.
            EXPECT_GE(took, std::chrono::milliseconds(1800));
        } else {
            // A failure must take at least 1400 ms, close to the 1500 ms limit that ended it.
            EXPECT_GE(took, std::chrono::milliseconds(1400));
        }
    }
}

// ---- The clearing rules of each component ----

TEST(SearchRows, ClearedRangeAndTotals) {
    LocalServer server;
    TTaobaoke_Items comp;
    Tbk_Items_Cond cond;
    cond.pid = PublisherId;
    cond.url = server.Base() + TbkItemsPath;
    cond.keyword = "鞋";
    const ATbk_Items_Info* rows = nullptr;

    // First 50 rows from an answer with total 900, then 40 rows with total 123, to see what the
    // second fetch clears.
    server.Serve(Answer<TTaobaoke_Items>(Items(50, "a"), Shape().Total("900")));
    ASSERT_TRUE(comp.Fetch(cond, {}, rows));
    server.Serve(Answer<TTaobaoke_Items>(Items(40, "b"), Shape().Total("123")));
    ASSERT_TRUE(comp.Fetch(cond, {}, rows));
    for (size_t i = 0; i < 40; ++i)
        EXPECT_EQ((*rows)[i].total_results, "123") << i;
    EXPECT_EQ((*rows)[39].title, "b39");
    // Rows 40 to 42 have both title and total cleared, so a keyword search clears rows 0 to 42
    // whatever the number of items.
    for (size_t i = 40; i <= 42; ++i)
        EXPECT_EQ((*rows)[i].title + (*rows)[i].total_results, "") << i;
    EXPECT_EQ((*rows)[43].title, "a43"); // beyond the cleared range

    // "total_results" without "taobaoke_items": success, rows 0 to 42 empty.
    server.Serve(Answer<TTaobaoke_Items>({}, Shape().Total("0").NoList()));
    ASSERT_TRUE(comp.Fetch(cond, {}, rows));
    for (size_t i = 0; i <= 42; ++i)
        EXPECT_EQ((*rows)[i].title + (*rows)[i].total_results, "") << i;
    EXPECT_EQ((*rows)[43].title, "a43");
}

TEST(CategoryRows, RowsBeyond70KeepOlderCategories) {
    LocalServer server;
    TTaobao_Itemcats comp;
    const Tb_Itemcats_Cond cond{PublisherId, server.Base() + TbItemcatsPath, "", "0"};
    const ATb_Itemcats_Info* rows = nullptr;

    // 90 rows first, so that rows after 70 can show they keep older categories.
    server.Serve(Answer<TTaobao_Itemcats>(Items(90, "a")));
    ASSERT_TRUE(comp.Fetch(cond, {}, rows));
    server.Serve(Answer<TTaobao_Itemcats>(Items(10, "b")));
    ASSERT_TRUE(comp.Fetch(cond, {}, rows));
    EXPECT_EQ((*rows)[9].cid, "b9");
    // Rows 10 to 70 are cleared; rows 71 to 89 still hold the categories from the first answer.
    for (size_t i = 10; i <= 70; ++i)
        EXPECT_EQ((*rows)[i].cid, "") << i;
    for (size_t i = 71; i < 90; ++i)
        EXPECT_EQ((*rows)[i].cid, "a" + std::to_string(i)) << i;

    // 80 items are written through row 79, so answers can fill rows past the cleared range.
    server.Serve(Answer<TTaobao_Itemcats>(Items(80, "c")));
    ASSERT_TRUE(comp.Fetch(cond, {}, rows));
    EXPECT_EQ((*rows)[79].cid, "c79");

    // An empty "item_cats" succeeds with rows 0 to 70 empty.
    server.Serve(Answer<TTaobao_Itemcats>({}));
    ASSERT_TRUE(comp.Fetch(cond, {}, rows));
    EXPECT_EQ((*rows)[0].cid, "");
    EXPECT_EQ((*rows)[70].cid, "");
    // The empty list clears only up to row 70; row 79 keeps c79 and row 80 keeps a80 from the
    // first answer.
    EXPECT_EQ((*rows)[79].cid, "c79");
    EXPECT_EQ((*rows)[80].cid, "a80");
}

TEST(SellerItemRows, LocationAndTheTwoSparedFields) {
    LocalServer server;
    TTaobao_Items comp;
    Tb_Items_Cond cond;
    cond.pid = PublisherId;
    cond.url = server.Base() + TbItemsPath;
    cond.nicks = "卖家";
    Tb_Items_Info names;
    // desc is asked for as "no", so the desc element in the answer must not reach the rows.
    names.desc = "no";
    const ATb_Items_Info* rows = nullptr;

    auto withVolume = [](size_t n, const std::string& p) {
        auto v = Items(n, p);
        for (size_t i = 0; i < n; ++i)
            v[i].extra = "<volume>" + p + "v" + std::to_string(i) + "</volume>";
        return v;
    };
    // 41 items with total 100 and a volume each; the next answer with 12 items shows which fields
    // are spared.
    server.Serve(Answer<TTaobao_Items>(withVolume(41, "a"), Shape().Total("100")));
    ASSERT_TRUE(comp.Fetch(cond, names, rows));
    EXPECT_EQ((*rows)[40].title, "a40");
    server.Serve(Answer<TTaobao_Items>(withVolume(12, "b"), Shape().Total("12")));
    ASSERT_TRUE(comp.Fetch(cond, names, rows));
    EXPECT_EQ((*rows)[11].title, "b11");
    EXPECT_EQ((*rows)[11].volume, "bv11");
    // Rows 12 to 39 lose their title but keep total_results and volume from the earlier answer.
    for (size_t i = 12; i < 40; ++i) {
        EXPECT_EQ((*rows)[i].title, "") << i;
        EXPECT_EQ((*rows)[i].total_results, "100") << i;
        EXPECT_EQ((*rows)[i].volume, "av" + std::to_string(i)) << i;
    }
    EXPECT_EQ((*rows)[40].title, "a40"); // row 40 is never cleared

    // city and state come from inside "location"; "location" itself is not read.
    const std::vector<Item> located = {
        {"t0", "<location><city>杭州</city><state>浙江</state></location><desc>d</desc>"},
        {"t1", "<location>somewhere</location>"},
        {"t2", ""},
        {"t3", "<city>x</city><state>y</state>"},
    };
    server.Serve(Answer<TTaobao_Items>(located, Shape().Total("4")));
    ASSERT_TRUE(comp.Fetch(cond, names, rows));
    EXPECT_EQ((*rows)[0].city, "杭州");
    EXPECT_EQ((*rows)[0].state, "浙江");
    EXPECT_EQ((*rows)[0].location, "");
    EXPECT_EQ((*rows)[0].desc, ""); // asked for as "no"
    for (size_t i = 1; i < 4; ++i)
        EXPECT_EQ((*rows)[i].city + (*rows)[i].state, "") << i;

    // A city holding elements fails like any other field.
    server.Serve(Answer<TTaobao_Items>({{"t", "<location><city><b/></city></location>"}}));
    const ATb_Items_Info* out = nullptr;
    EXPECT_FALSE(comp.Fetch(cond, names, out));

    // An empty "items": success, row 0 keeps the earlier total; a missing total reads empty.
    server.Serve(Answer<TTaobao_Items>(located, Shape().Total("4")));
    ASSERT_TRUE(comp.Fetch(cond, names, rows));
    // An empty items element succeeds, clears row 0's title and keeps its total of 4.
    server.Serve("<rsp><items/></rsp>");
    ASSERT_TRUE(comp.Fetch(cond, names, rows));
    EXPECT_EQ((*rows)[0].total_results, "4");
    EXPECT_EQ((*rows)[0].title, "");
    // An item present with no total_results element leaves row 0's total empty.
    server.Serve("<rsp><items><item><title>x</title></item></items></rsp>");
    ASSERT_TRUE(comp.Fetch(cond, names, rows));
    EXPECT_EQ((*rows)[0].total_results, "");
}

TEST(ConvertRows, FewerItemsThanAskedClearUpToRow52) {
    LocalServer server;
    TTaobaoke_Items_Convert comp;
    const Tbk_Items_Convert_Cond cond{PublisherId, server.Base() + TbkItemsConvertPath, "1,2,3,"};
    const ATbk_Items_Convert_Info* rows = nullptr;
    server.Serve(Answer<TTaobaoke_Items_Convert>(Items(60, "a")));
    // 60 rows first, so the second answer with two items shows where clearing stops.
    ASSERT_TRUE(comp.Fetch(cond, {}, rows));
    server.Serve(Answer<TTaobaoke_Items_Convert>(Items(2, "b"), Shape().Total("2")));
    ASSERT_TRUE(comp.Fetch(cond, {}, rows));
    EXPECT_EQ((*rows)[1].title, "b1");
    EXPECT_EQ((*rows)[1].total_results, "2");
    // Rows 2 to 52 are cleared in both title and total; row 53 keeps a53 from the first answer.
    for (size_t i = 2; i <= 52; ++i)
        EXPECT_EQ((*rows)[i].title + (*rows)[i].total_results, "") << i;
    EXPECT_EQ((*rows)[53].title, "a53");
    // num_iids reaches the query as given, trailing comma included, and is followed directly by
    // the sign parameter.
    EXPECT_NE(server.Targets().back().find("&num_iids=1,2,3,&sign="), std::string::npos);
}

} // namespace
