/*
 * Runs the HTTP proxy on cpp-httplib. It answers the platform's signed catalogue calls from a
 * generated catalogue, serves pages, pictures, icons and the update archive, and can inject
 * delays, stalls, closed connections and failures. ParseOptions fills ProxyOptions, and the
 * ProxyServer constructor builds the catalogue, Searcher, fixed pages and icons and registers
 * routes. Start listens on its own thread, and Stop wakes waiting requests and joins it. Each
 * request is logged and meets the faults before its route runs. m_mutex guards faults and
 * counters, m_stopMutex with m_stopCv ends waits on Stop, and m_picturesMutex guards the picture
 * cache.
 */
#include "proxy/Server.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <httplib.h>

#include "proxy/Answers.h"
#include "proxy/Catalogue.h"
#include "proxy/Images.h"
#include "proxy/Pages.h"
#include "proxy/Search.h"
#include "proxy/Tables.h"
#include "service/Request.h"
#include "service/Taobao_Itemcats.h"
#include "service/Taobao_Items.h"
#include "service/Taobaoke_Items.h"
#include "service/Taobaoke_Items_Convert.h"
#include "service/Text.h"

namespace proxy {

namespace {

// Platform error codes of the answers below.
constexpr int ErrMissingArgument = 40;
constexpr int ErrInvalidArgument = 41;
constexpr int ErrSignature = 25;

// Returns an empty string both for an absent key and for an empty value, and callers treat the two
// alike.
std::string Param(const httplib::Request& req, const char* key) {
    return req.get_param_value(key);
}

// An error answer for a malformed request: 400 with the platform's error shape.
struct BadRequest {
    // code is one of the platform error codes above, and msg is the text for ErrorAnswer. The
    // guarded wrapper in Routes catches it and answers 400.
    int code;
    std::string msg;
};

// Both throw, so nothing after a failed check runs. They belong only inside handlers wrapped by
// guarded.
[[noreturn]] void Missing(const std::string& key) {
    throw BadRequest{ErrMissingArgument, "Missing required arguments:" + key};
}
[[noreturn]] void Invalid(const std::string& key) {
    throw BadRequest{ErrInvalidArgument, "Invalid arguments:" + key};
}

// An empty value means no bound; any other value must parse as a price, or the request fails with
// code 41.
std::optional<std::int64_t> PriceParam(const httplib::Request& req, const char* key) {
    const std::string v = Param(req, key);
    if (v.empty()) return std::nullopt;
    auto cents = ParsePrice(v);
    if (!cents) Invalid(key);
    return cents;
}

// Empty means page 1; otherwise the value must lie from 1 to 100000.
int PageParam(const httplib::Request& req, const char* key) {
    const std::string v = Param(req, key);
    if (v.empty()) return 1;
    auto n = ParseInt(v, 1, 100000);
    if (!n) Invalid(key);
    return static_cast<int>(*n);
}

// Empty means 0; otherwise the value has at most 12 digits.
std::int64_t CidParam(const httplib::Request& req, const char* key) {
    const std::string v = Param(req, key);
    if (v.empty()) return 0;
    auto n = ParseInt(v, 0, 999999999999LL);
    if (!n) Invalid(key);
    return *n;
}

// The requested fields as a trimmed comma list, empty when fields is absent.
std::vector<std::string> FieldsParam(const httplib::Request& req) {
    return SplitList(Param(req, "fields"), ',');
}

// Reads the signed conditions of a component from the query, the way the
// client's component would have put them there.
template <class Traits> typename Traits::Cond ReadCond(const httplib::Request& req) {
    // Starts from a value-initialised Cond and fills each member named in the Traits lists through
    // its member pointer. Parameters the request lacks become empty strings.
    typename Traits::Cond cond{};
    cond.pid = Param(req, "pid");
    for (const auto& p : Traits::QueryParams)
        cond.*p.member = Param(req, p.key);
    for (const auto& p : Traits::TailParams)
        cond.*p.member = Param(req, p.key);
    return cond;
}

template <class Traits>
bool SignatureMatches(const typename Traits::Cond& cond, const std::string& stamp, const std::string& sign) {
    // Recomputes the signature from pid, stamp and the inner string of cond, then compares it with
    // sign. A cond edited after reading, as in the keyword case, is checked as edited.
    return MakeSign(cond.pid, stamp, TFetcher<Traits>::InnerString(cond)) == sign;
}

// Checks pid, stamp and sign; an error answer (no marker element) when the
// signature is missing or wrong.
bool CheckSigned(const httplib::Request& req, std::string& error) {
    // A missing or malformed pid or stamp throws BadRequest and ends as a 400. A missing sign
    // instead returns false, so the caller answers with the signature error code.
    const std::string pid = Param(req, "pid");
    if (pid.empty()) Missing("pid");
    // The pid goes back inside the click links of the answer, which must stay well-formed.
    if (!IsValidUtf8(pid)) Invalid("pid");
    const std::string stamp = Param(req, "stamp");
    if (stamp.empty()) Missing("stamp");
    // At most 11 characters, each a digit or a minus sign.
    if (stamp.size() > 11 || !std::all_of(stamp.begin(), stamp.end(), [](char c) {
            return std::isdigit(static_cast<unsigned char>(c)) || c == '-';
        }))
        Invalid("stamp");
    if (Param(req, "sign").empty()) {
        error = "Missing signature";
        return false;
    }
    return true;
}

// Accepts letters, digits and . - : [ ], which covers names and IPv4 or bracketed IPv6 addresses
// with a port. Anything else makes RequestBase fall back to the configured address, so the links
// it builds carry only these characters from the header.
bool ValidHost(const std::string& host) {
    if (host.empty() || host.size() > 255) return false;
    return std::all_of(host.begin(), host.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == ':' || c == '[' ||
               c == ']';
    });
}

// Shuts the connection a request came in on, so the client gets no answer.
// The handler does not see its socket, so it is found by its address pair.
void ShutConnection(const httplib::Request& req) {
    std::error_code ec;
    // Walks this process's open descriptors under /proc. Names that are not numbers are skipped,
    // and so are descriptors that are not connected sockets, since getsockname or getpeername
    // fails on them.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        int fd = -1;
        try {
            fd = std::stoi(entry.path().filename().string());
        } catch (...) {
            continue;
        }
        sockaddr_storage local{}, peer{};
        socklen_t llen = sizeof local, plen = sizeof peer;
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &llen) != 0) continue;
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &plen) != 0) continue;
        auto port_of = [](const sockaddr_storage& a) -> int {
            if (a.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(a).sin_port);
            if (a.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(a).sin6_port);
            return -1;
        };
        // Only the local and remote ports are compared, and the first match is shut in both
        // directions, so the peer sees the connection end without an answer.
        if (port_of(local) == req.local_port && port_of(peer) == req.remote_port) {
            ::shutdown(fd, SHUT_RDWR);
            return;
        }
    }
}

bool IsPicturePath(const std::string& path) {
    return path.starts_with("/pic/") || path.starts_with("/newrank/");
}

// A fixed mix of shifts, xors and multiplications, so nearby inputs give unrelated 64-bit outputs.
std::uint64_t Mix(std::uint64_t x) {
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

// One draw for the ask-th request of path; what tells the draws of one
// request apart.
std::uint64_t PictureDraw(std::uint64_t seed, const std::string& path, std::uint32_t ask,
                          std::uint64_t what) {
    // ask goes above the low 8 bits and what fills them, so each request of a path and each
    // purpose get their own draw. The same seed, path and ask always give the same value.
    std::uint64_t h = 1469598103934665603ULL; // FNV-1a of the path
    for (const unsigned char c : path) {
        h ^= c;
        h *= 1099511628211ULL;
    }
    return Mix(seed ^ Mix(h ^ Mix((static_cast<std::uint64_t>(ask) << 8) | what)));
}

std::string DelayRangeText(const Faults& f) {
    return std::to_string(f.picture_delay_min_ms) + "-" + std::to_string(f.picture_delay_max_ms);
}

// Replaces the set with the trimmed, non-empty paths of the comma list; an empty list clears it.
void SetPaths(std::set<std::string>& paths, const std::string& list) {
    paths.clear();
    for (auto& p : SplitList(list, ','))
        paths.insert(p);
}

// Paths are joined with commas in the set's sorted order.
std::string JoinPaths(const std::set<std::string>& paths) {
    std::string out;
    for (const auto& p : paths)
        out += (out.empty() ? "" : ",") + p;
    return out;
}

// Valid UTF-8 is required as well, since the ok.php answer is declared utf-8.
bool SafeInfoValue(const std::string& v) {
    return v.find_first_of("\"'\r\n") == std::string::npos && IsValidUtf8(v);
}

} // namespace

// ---------------------------------------------------------------- options

bool ParseDelayRange(const std::string& text, int& min, int& max) {
    // "100-300" gives 100 and 300, and "250" gives 250 for both. "300-100", "-5" and values past
    // 600000 fail. On failure, min and max keep their old values.
    const std::size_t dash = text.find('-');
    const auto lo = ParseInt(std::string_view(text).substr(0, dash), 0, 600000);
    const auto hi =
        dash == std::string::npos ? lo : ParseInt(std::string_view(text).substr(dash + 1), 0, 600000);
    if (!lo || !hi || *lo > *hi) return false;
    min = static_cast<int>(*lo);
    max = static_cast<int>(*hi);
    return true;
}

std::string Usage() {
    return "Usage: velmora-proxy [OPTION]...\n"
           "Serves Velmora's signed catalogue requests from a generated sample catalogue.\n"
           "\n"
           "  --host HOST              address to listen on (default 127.0.0.1)\n"
           "  --port N                 port (default 18080; 0 picks a free one)\n"
           "  --seed N                 catalogue seed (default 1)\n"
           "  --gbk                    XML answers declared and encoded as GBK\n"
           "  --release-version LABEL  version announced by ok.php (default v" VELMORA_VERSION
           ": no update)\n"
           "  --update-name NAME       update name announced by ok.php\n"
           "  --update-url URL         update archive URL announced (default: this server's)\n"
           "  --update-archive FILE    ZIP served at /aobao/III/update.zip (FILE.minisig, when\n"
           "                           it exists, at /aobao/III/update.zip.minisig)\n"
           "  --delay-ms N             delay every answer by N ms\n"
           "  --stall-path PATH        never answer PATH in time (repeatable)\n"
           "  --stall-ms N             how long a stalled request is held (default 20000)\n"
           "  --fail-path PATH         answer PATH with 500 (repeatable)\n"
           "  --close-path PATH        close the connection on PATH without answer (repeatable)\n"
           "  --picture-delay-ms MIN-MAX\n"
           "                           delay every picture answer (/pic/, /newrank/) by a\n"
           "                           draw from MIN to MAX ms, as a distant picture host\n"
           "  --picture-fail-percent P\n"
           "                           answer P % of the pictures with 503 (the draws come\n"
           "                           from --seed, so a run repeats)\n"
           "  --log FILE               append every request line to FILE\n"
           "  --control                serve the control paths below (for tests: whoever\n"
           "                           reaches the port can then switch the faults)\n"
           "  --help                   print this text and exit\n"
           "  --version                print the name and version and exit\n"
           "\n"
           "With --control, the faults can be switched at run time:\n"
           "  /control/faults?delay_ms=&delay=&stall=&fail=&close=&picture_delay_ms=MIN-MAX&\n"
           "  picture_fail_percent= (paths as comma lists; delay= limits the delay to its\n"
           "  paths), /control/reset, /control/stats, /control/ping.\n";
}

// Fills o from args and sets action. It returns false with a message in error at the first bad
// argument. --help and --version stop at once and ignore later arguments, but options before them
// are already applied to o.
bool ParseOptions(const std::vector<std::string>& args, ProxyOptions& o, ProxyAction& action,
                  std::string& error) {
    action = ProxyAction::Serve;
    auto number = [&](const std::string& flag, const std::string& v, std::int64_t lo, std::int64_t hi,
                      std::int64_t& out) {
        auto n = ParseInt(v, lo, hi);
        if (!n) {
            error = flag + ": expected a number from " + std::to_string(lo) + " to " + std::to_string(hi);
            return false;
        }
        out = *n;
        return true;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            action = ProxyAction::ShowHelp;
            return true;
        }
        if (a == "--version") {
            action = ProxyAction::ShowVersion;
            return true;
        }
        if (a == "--gbk") {
            o.gbk = true;
            continue;
        }
        if (a == "--control") {
            o.control = true;
            continue;
        }
        static const std::set<std::string> valued = {
            "--host",       "--port",           "--seed",     "--release-version",  "--update-name",
            "--update-url", "--update-archive", "--delay-ms", "--stall-ms",         "--stall-path",
            "--fail-path",  "--close-path",     "--log",      "--picture-delay-ms", "--picture-fail-percent"};
        // Every remaining option takes a value. Anything outside this set is reported as an
        // unknown option or a stray argument, depending on whether it starts with a dash.
        if (!valued.contains(a)) {
            error = (a.starts_with('-') ? "unknown option: " : "unexpected argument: ") + a;
            return false;
        }
        // A valued option at the end of args has no value and fails.
        if (i + 1 >= args.size()) {
            error = a + ": value missing";
            return false;
        }
        const std::string& v = args[++i];
        std::int64_t n = 0;
        if (a == "--host")
            o.host = v;
        else if (a == "--port") {
            if (!number(a, v, 0, 65535, n)) return false;
            o.port = static_cast<int>(n);
        } else if (a == "--seed") {
            if (!number(a, v, 0, 999999999999999999LL, n)) return false;
            o.seed = static_cast<std::uint64_t>(n);
        } else if (a == "--release-version")
            o.version = v;
        else if (a == "--update-name")
            o.update_name = v;
        else if (a == "--update-url")
            o.update_url = v;
        else if (a == "--update-archive")
            o.update_archive = v;
        else if (a == "--delay-ms") {
            if (!number(a, v, 0, 600000, n)) return false;
            o.faults.delay_ms = static_cast<int>(n);
        } else if (a == "--stall-ms") {
            if (!number(a, v, 0, 600000, n)) return false;
            o.stall_ms = static_cast<int>(n);
        } else if (a == "--stall-path")
            o.faults.stall_paths.insert(v);
        else if (a == "--fail-path")
            o.faults.fail_paths.insert(v);
        else if (a == "--close-path")
            o.faults.close_paths.insert(v);
        else if (a == "--log")
            o.log_path = v;
        else if (a == "--picture-delay-ms") {
            if (!ParseDelayRange(v, o.faults.picture_delay_min_ms, o.faults.picture_delay_max_ms)) {
                error = a + ": expected MIN-MAX (or one number) in ms, from 0 to 600000, MIN not above MAX";
                return false;
            }
        } else if (a == "--picture-fail-percent") {
            if (!number(a, v, 0, 100, n)) return false;
            o.faults.picture_fail_percent = static_cast<int>(n);
        } else {
            error = "unknown argument: " + a;
            return false;
        }
    }
    // ok.php lines are split on line breaks and quotes; such values would shift the lines.
    for (const auto* v : {&o.version, &o.update_name, &o.update_url}) {
        if (!SafeInfoValue(*v)) {
            error = "--release-version, --update-name and --update-url must not hold quotes or line breaks";
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------- server

ProxyServer::ProxyServer(ProxyOptions options)
    : m_options(std::move(options)),
      m_catalogue(
          std::make_unique<Catalogue>(m_options.seed, Catalogue::Shape{m_options.items, m_options.sellers})),
      m_searcher(std::make_unique<Searcher>(*m_catalogue)), m_server(std::make_unique<httplib::Server>()),
      m_faults(m_options.faults) {
    // A client that goes away mid-answer must not end the process.
    std::signal(SIGPIPE, SIG_IGN);
    // The channel and event pages depend only on the catalogue, so they are built once here. The
    // event page is converted to the GBK its head declares.
    m_pindaoHtml = ChannelPage(*m_catalogue);
    m_huodongHtml = Utf8ToGbk(EventPage(*m_catalogue));
    // m_creditIcons[level − 1] holds the icon for each level from 1 to 20.
    for (int level = 1; level <= 20; ++level)
        m_creditIcons.push_back(CreditIconGif(level));
    // The log is opened for appending; if it cannot be opened, construction throws.
    if (!m_options.log_path.empty()) {
        m_log = std::fopen(m_options.log_path.c_str(), "a");
        if (!m_log) throw std::runtime_error("cannot open log file " + m_options.log_path);
    }
    // Requests run on 16 worker threads, so at most 16 can wait in fault delays at once while the
    // rest queue.
    m_server->new_task_queue = [] { return new httplib::ThreadPool(16); };
    // The library's default is SO_REUSEPORT, which lets a second proxy share a
    // busy port silently; a busy port must be an error instead.
    m_server->set_socket_options([](socket_t sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    // Answers go out as headers and body in two writes; without this, Nagle and
    // delayed ACKs hold every answer back by tens of milliseconds.
    m_server->set_tcp_nodelay(true);
    // Idle keep-alive connections close after 2 s, reads time out after 5 s, and request bodies
    // above 64 KiB are refused.
    m_server->set_keep_alive_timeout(2);
    m_server->set_read_timeout(5);
    m_server->set_payload_max_length(64 * 1024);
    Routes();
}

ProxyServer::~ProxyServer() {
    Stop();
    if (m_log) std::fclose(m_log);
}

// With port 0 the system chooses the port, and that port is returned. Otherwise the given port is
// returned, or −1 if binding fails. The result is kept in m_port for BaseUrl and RequestBase.
int ProxyServer::Bind() {
    if (m_options.port == 0) {
        m_port = m_server->bind_to_any_port(m_options.host);
    } else {
        m_port = m_server->bind_to_port(m_options.host, m_options.port) ? m_options.port : -1;
    }
    return m_port;
}

// Blocks serving requests until Stop; Bind must have succeeded first.
void ProxyServer::Run() {
    m_server->listen_after_bind();
}

// Returns −1 without starting a thread if binding fails. The wait below gives up after about 2000
// ms and returns the port anyway.
int ProxyServer::Start() {
    if (Bind() < 0) return -1;
    m_thread = std::thread([this] { Run(); });
    // listen_after_bind sets the running flag first thing; wait for it so a
    // Stop() right after Start() is not lost.
    for (int i = 0; i < 2000 && !m_server->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return m_port;
}

// m_stopping is set under its mutex before the notify, so a request about to wait sees it and
// skips the wait. The server is then stopped and the listener thread joined. A second call finds
// no thread to join.
void ProxyServer::Stop() {
    {
        std::lock_guard<std::mutex> lock(m_stopMutex);
        m_stopping = true;
    }
    m_stopCv.notify_all();
    m_server->stop();
    if (m_thread.joinable()) m_thread.join();
}

std::string ProxyServer::BaseUrl() const {
    return "http://" + m_options.host + ":" + std::to_string(m_port);
}

// Takes effect for requests that reach ApplyFaults afterwards; requests already waiting keep the
// copy they took.
void ProxyServer::SetFaults(Faults faults) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_faults = std::move(faults);
}

Faults ProxyServer::faults() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_faults;
}

// The count since start for one path. It is 0 for paths never seen, or for new paths that arrived
// after the cap in LogRequest.
std::uint64_t ProxyServer::Hits(const std::string& path) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_hits.find(path);
    return it == m_hits.end() ? 0 : it->second;
}

// Links in answers use the host the client asked for. A missing or odd Host header falls back to
// the configured host and the bound port.
std::string ProxyServer::RequestBase(const httplib::Request& req) const {
    const std::string host = req.get_header_value("Host");
    return "http://" + (ValidHost(host) ? host : m_options.host + ":" + std::to_string(m_port));
}

// FinishXml gets the gbk flag, and the content type declares the matching charset.
void ProxyServer::SendXml(httplib::Response& res, const std::string& body, int status) const {
    res.status = status;
    res.set_content(FinishXml(body, m_options.gbk),
                    m_options.gbk ? "text/xml; charset=GBK" : "text/xml; charset=utf-8");
}

// Every request counts in m_requests. Per-path hits stop taking new paths at 2000 distinct ones
// but keep counting known ones. Each log line holds the method and full target and is flushed at
// once, so readers see it immediately.
void ProxyServer::LogRequest(const httplib::Request& req) {
    m_requests.fetch_add(1);
    std::lock_guard<std::mutex> lock(m_mutex);
    // Bounded, so a stream of made-up paths cannot grow it without end.
    if (m_hits.size() < 2000 || m_hits.count(req.path)) ++m_hits[req.path];
    if (m_log) {
        std::fprintf(m_log, "%s %s\n", req.method.c_str(), req.target.c_str());
        std::fflush(m_log);
    }
}

// Returns true when it has already filled the answer, which makes routing skip the request.
// Control paths are exempt only when --control is on. The checks run in this order: general delay,
// stall, close, fail, then pictures, so a delayed path may still stall or fail afterwards.
bool ProxyServer::ApplyFaults(const httplib::Request& req, httplib::Response& res) {
    if (m_options.control && req.path.rfind("/control/", 0) == 0) return false;
    // The copy is taken under m_mutex, so the checks below use one consistent set while control
    // calls change it.
    const Faults f = faults();
    if (f.delay_ms > 0 && (f.delay_paths.empty() || f.delay_paths.count(req.path))) {
        std::unique_lock<std::mutex> lock(m_stopMutex);
        // Ends early once Stop sets m_stopping, so shutting down never waits out a delay.
        m_stopCv.wait_for(lock, std::chrono::milliseconds(f.delay_ms), [this] { return m_stopping; });
    }
    // A stalled request is held for stall_ms, even though the path may not be a delay path. Its
    // connection is then shut, so the client gets no answer.
    if (f.stall_paths.count(req.path)) {
        std::unique_lock<std::mutex> lock(m_stopMutex);
        m_stopCv.wait_for(lock, std::chrono::milliseconds(m_options.stall_ms), [this] { return m_stopping; });
        lock.unlock();
        ShutConnection(req);
        res.status = 503;
        return true;
    }
    // Shuts the connection at once, with no wait.
    if (f.close_paths.count(req.path)) {
        ShutConnection(req);
        res.status = 503;
        return true;
    }
    if (f.fail_paths.count(req.path)) {
        res.status = 500;
        res.set_content("Internal Server Error\n", "text/plain; charset=utf-8");
        return true;
    }
    // Runs only when a picture delay or failure rate is set and the path is a picture. Each path
    // counts its requests, so a retry gets a fresh draw, yet a rerun with the same seed repeats
    // the same draws.
    if ((f.picture_delay_max_ms > 0 || f.picture_fail_percent > 0) && IsPicturePath(req.path)) {
        std::uint32_t ask = 0;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Bounded: made-up picture paths start the counts afresh.
            if (m_pictureAsks.size() >= 100000 && !m_pictureAsks.count(req.path)) m_pictureAsks.clear();
            ask = m_pictureAsks[req.path]++;
        }
        // With 100-300 ms, span is 201 and the delay lies from 100 to 300. With both ends 0, span
        // is 1 and there is no wait.
        const auto span = static_cast<std::uint64_t>(f.picture_delay_max_ms - f.picture_delay_min_ms) + 1;
        const int delay =
            f.picture_delay_min_ms + static_cast<int>(PictureDraw(m_options.seed, req.path, ask, 1) % span);
        if (delay > 0) {
            std::unique_lock<std::mutex> lock(m_stopMutex);
            m_stopCv.wait_for(lock, std::chrono::milliseconds(delay), [this] { return m_stopping; });
        }
        // A draw modulo 100 below the percent fails: 0 never fails, 100 always does, and 25 fails
        // about a quarter of the requests.
        if (static_cast<int>(PictureDraw(m_options.seed, req.path, ask, 2) % 100) < f.picture_fail_percent) {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                ++m_pictureFailures;
            }
            res.status = 503;
            res.set_content("Service Unavailable\n", "text/plain; charset=utf-8");
            return true;
        }
    }
    return false;
}

// Registers all handlers; the pre-routing handler runs for every request before any route.
void ProxyServer::Routes() {
    auto& s = *m_server;
    s.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        LogRequest(req);
        return ApplyFaults(req, res) ? httplib::Server::HandlerResponse::Handled
                                     : httplib::Server::HandlerResponse::Unhandled;
    });
    s.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        // Error answers that already have a body, such as the 400 XML errors, are kept as they
        // are. Empty ones get a short status text.
        if (!res.body.empty()) return;
        std::string text = std::to_string(res.status) + " ";
        switch (res.status) {
        case 400:
            text += "Bad Request";
            break;
        case 404:
            text += "Not Found";
            break;
        case 405:
            text += "Method Not Allowed";
            break;
        case 414:
            text += "URI Too Long";
            break;
        default:
            text += "Error";
            break;
        }
        res.set_content(text + "\n", "text/plain; charset=utf-8");
    });
    // Any other exception from a handler becomes a plain 500 without details.
    s.set_exception_handler([](const httplib::Request&, httplib::Response& res, const std::exception_ptr&) {
        res.status = 500;
        res.set_content("500 Internal Server Error\n", "text/plain; charset=utf-8");
    });

    // Signed catalogue services. Malformed values give 400; the answer body
    // is the platform's error shape either way.
    auto guarded = [this](void (ProxyServer::*handler)(const httplib::Request&, httplib::Response&)) {
        // Wraps a member handler so that a BadRequest thrown anywhere inside it becomes a 400
        // carrying the platform's error XML. Other exceptions pass on to the exception handler.
        return [this, handler](const httplib::Request& req, httplib::Response& res) {
            try {
                (this->*handler)(req, res);
            } catch (const BadRequest& e) {
                SendXml(res, ErrorAnswer(e.code, e.msg), 400);
            }
        };
    };
    s.Get(TbkItemsPath, guarded(&ProxyServer::HandleTbkItems));
    s.Get(TbItemcatsPath, guarded(&ProxyServer::HandleItemcats));
    s.Get(TbItemsPath, guarded(&ProxyServer::HandleTbItems));
    s.Get(TbkItemsConvertPath, guarded(&ProxyServer::HandleConvert));
    // HandleOk throws no BadRequest and answers its own errors, so it is not wrapped.
    s.Get(OkPath, [this](const httplib::Request& req, httplib::Response& res) { HandleOk(req, res); });

    s.Get(PindaoPath, [this](const httplib::Request&, httplib::Response& res) {
        res.set_content(m_pindaoHtml, "text/html; charset=utf-8");
    });
    s.Get(HuodongPath, [this](const httplib::Request&, httplib::Response& res) {
        res.set_content(m_huodongHtml, "text/html; charset=GBK");
    });
    s.Get(CountPath, [this](const httplib::Request&, httplib::Response& res) {
        // fetch_add returns the old count, so the first visit is 1. no-store keeps each visit from
        // being served from a cache.
        const std::uint64_t visit = m_countVisits.fetch_add(1) + 1;
        res.set_header("Cache-Control", "no-store");
        res.set_content(CountPage(visit), "text/html; charset=utf-8");
    });
    s.Get(UpdateArchivePath, [this](const httplib::Request&, httplib::Response& res) {
        // The archive is read from disk on every request, so a replaced file is served without a
        // restart. If no archive is set or the file cannot be read, the answer is 404.
        std::ifstream in(m_options.update_archive, std::ios::binary);
        if (m_options.update_archive.empty() || !in) {
            res.status = 404;
            return;
        }
        std::ostringstream data;
        data << in.rdbuf();
        res.set_content(data.str(), "application/zip");
    });
    // The archive's minisign signature, FILE.minisig beside --update-archive FILE.
    s.Get(std::string(UpdateArchivePath) + "\\.minisig",
          [this](const httplib::Request&, httplib::Response& res) {
              // Read on each request, like the archive. The route pattern escapes the dot of
              // .minisig because patterns are regular expressions.
              std::ifstream in(m_options.update_archive + ".minisig", std::ios::binary);
              if (m_options.update_archive.empty() || !in) {
                  res.status = 404;
                  return;
              }
              std::ostringstream data;
              data << in.rdbuf();
              res.set_content(data.str(), "text/plain");
          });

    // Pictures: pic_url plus "_sum.jpg" (80 px), "_160x160.jpg" or "_310x310.jpg".
    s.Get(R"(/pic/(\d{1,20})(_sum\.jpg|_160x160\.jpg|_310x310\.jpg|\.jpg)?)",
          [this](const httplib::Request& req, httplib::Response& res) {
              // Ids of 19 or 20 digits exceed ParseInt's 18-digit limit and, like unknown items,
              // give 404.
              const auto id = ParseInt(req.matches[1].str(), 0, 999999999999999999LL);
              if (!id || !m_catalogue->FindItem(static_cast<std::uint64_t>(*id))) {
                  res.status = 404;
                  return;
              }
              const std::string suffix = req.matches[2].str();
              // No suffix or a plain .jpg gives size 310. The picture is PNG whatever the name
              // says, and may be cached for a day.
              const int size = suffix == "_sum.jpg" ? 80 : suffix == "_160x160.jpg" ? 160 : 310;
              res.set_header("Cache-Control", "max-age=86400");
              res.set_content(Picture(static_cast<std::uint64_t>(*id), size), "image/png");
          });
    s.Get(R"(/newrank/([A-Za-z0-9_]{1,40}\.gif))",
          [this](const httplib::Request& req, httplib::Response& res) {
              // Only names listed in CreditIcons are served.
              const auto& names = tables::CreditIcons();
              const auto it = std::find(names.begin(), names.end(), req.matches[1].str());
              if (it == names.end()) {
                  res.status = 404;
                  return;
              }
              res.set_header("Cache-Control", "max-age=86400");
              // The name's position in CreditIcons picks the icon built for level position + 1.
              res.set_content(m_creditIcons[static_cast<std::size_t>(it - names.begin())], "image/gif");
          });

    // Landing pages of the click links.
    auto item_page = [this](const httplib::Request& req, httplib::Response& res) {
        // Shared by /click/item/ and /item/. A bad or unknown id gives 404, and the pid, if any,
        // is shown on the page.
        const auto id = ParseInt(req.matches[1].str(), 0, 999999999999999999LL);
        const Item* item = id ? m_catalogue->FindItem(static_cast<std::uint64_t>(*id)) : nullptr;
        if (!item) {
            res.status = 404;
            return;
        }
        res.set_content(ItemPage(*m_catalogue, *item, Param(req, "pid")), "text/html; charset=utf-8");
    };
    s.Get(R"(/click/item/(\d{1,20}))", item_page);
    s.Get(R"(/item/(\d{1,20}))", item_page);
    s.Get(R"(/click/shop/(\d{1,9}))", [this](const httplib::Request& req, httplib::Response& res) {
        // The number is one-based, from 1 to the seller count, matching the seller.id + 1 in item
        // page links.
        const auto n =
            ParseInt(req.matches[1].str(), 1, static_cast<std::int64_t>(m_catalogue->sellers().size()));
        if (!n) {
            res.status = 404;
            return;
        }
        const Seller& seller = m_catalogue->sellers()[static_cast<std::size_t>(*n - 1)];
        res.set_content(ShopPage(*m_catalogue, seller, Param(req, "pid")), "text/html; charset=utf-8");
    });

    // Without the control option the paths are not there at all.
    if (m_options.control) {
        // \w+ takes any word; HandleControl answers 404 for names it does not know.
        s.Get(R"(/control/(\w+))",
              [this](const httplib::Request& req, httplib::Response& res) { HandleControl(req, res); });
    }
}

// Checks pid and stamp, reads the signed conditions, settles an absent keyword, then checks the
// signature before validating any value. cid, the prices and page_no are parsed from the query on
// their own.
void ProxyServer::HandleTbkItems(const httplib::Request& req, httplib::Response& res) {
    std::string error;
    if (!CheckSigned(req, error)) return SendXml(res, ErrorAnswer(ErrSignature, "Invalid signature", error));
    auto cond = ReadCond<Taobaoke_Items_Traits>(req);
    const std::string stamp = Param(req, "stamp"), sign = Param(req, "sign");
    if (!req.has_param("keyword")) {
        // The client leaves "&keyword=" out exactly when the keyword is the word
        // "keyword", yet signs it; an absent keyword is thus either nothing or
        // that word, and whichever signature matches tells which.
        cond.keyword.clear();
        // Empty is tried first. If that signature fails, the word is assumed, and the check below
        // rejects the request if it fails too.
        if (!SignatureMatches<Taobaoke_Items_Traits>(cond, stamp, sign)) cond.keyword = "keyword";
    }
    if (!SignatureMatches<Taobaoke_Items_Traits>(cond, stamp, sign))
        return SendXml(res, ErrorAnswer(ErrSignature, "Invalid signature"));

    if (!IsValidUtf8(cond.keyword)) Invalid("keyword");
    if (!IsValidUtf8(cond.area)) Invalid("area");
    // At least one of cid and keyword must be given; whether cid is present is judged from the
    // signed text.
    if (cond.cid.empty() && cond.keyword.empty()) Missing("cid or keyword");

    SearchQuery q;
    q.terms = SplitTerms(cond.keyword);
    q.cid = CidParam(req, "cid");
    q.start_price_cents = PriceParam(req, "start_price");
    q.end_price_cents = PriceParam(req, "end_price");
    if (!cond.start_credit.empty()) {
        auto level = ParseCredit(cond.start_credit);
        if (!level) Invalid("start_credit");
        q.start_credit = *level;
    }
    if (!cond.end_credit.empty()) {
        auto level = ParseCredit(cond.end_credit);
        if (!level) Invalid("end_credit");
        q.end_credit = *level;
    }
    q.areas = SplitList(cond.area, ',');
    // guarantee accepts only "true", "false" or nothing.
    if (cond.guarantee == "true")
        q.guarantee = true;
    else if (!cond.guarantee.empty() && cond.guarantee != "false")
        Invalid("guarantee");
    if (!cond.sort.empty()) {
        auto key = ParseSearchSort(cond.sort);
        if (!key) Invalid("sort");
        q.sort = *key;
    }
    q.page_no = PageParam(req, "page_no");

    const Page page = m_searcher->Search(q);
    SendXml(res, TbkItemsAnswer(*m_catalogue, page, q.terms, {RequestBase(req), cond.pid, FieldsParam(req)}));
}

// When both cids and parent_cid are given, cids takes precedence.
void ProxyServer::HandleItemcats(const httplib::Request& req, httplib::Response& res) {
    std::string error;
    if (!CheckSigned(req, error)) return SendXml(res, ErrorAnswer(ErrSignature, "Invalid signature", error));
    const auto cond = ReadCond<Taobao_Itemcats_Traits>(req);
    if (!SignatureMatches<Taobao_Itemcats_Traits>(cond, Param(req, "stamp"), Param(req, "sign")))
        return SendXml(res, ErrorAnswer(ErrSignature, "Invalid signature"));
    if (cond.cids.empty() && cond.parent_cid.empty()) Missing("cids or parent_cid");

    std::vector<const Category*> cats;
    if (!cond.cids.empty()) {
        const auto ids = SplitList(cond.cids, ',');
        // More than 1000 ids are refused. A malformed id fails the whole request, while ids of
        // unknown categories are skipped.
        if (ids.size() > 1000) Invalid("cids");
        for (const auto& text : ids) {
            auto cid = ParseInt(text, 0, 999999999999LL);
            if (!cid) Invalid("cids");
            if (const Category* c = m_catalogue->FindCategory(*cid)) cats.push_back(c);
        }
    } else {
        auto parent = ParseInt(cond.parent_cid, 0, 999999999999LL);
        if (!parent) Invalid("parent_cid");
        // Otherwise the answer lists the categories that Children returns for parent_cid.
        cats = m_catalogue->Children(*parent);
    }
    SendXml(res, ItemcatsAnswer(cats, {RequestBase(req), cond.pid, FieldsParam(req)}));
}

// In the seller listing, nicks and q come from the signed conditions, and at least one of q, cid
// or nicks must be non-empty. cid, the price bounds and page_no are parsed from the query.
void ProxyServer::HandleTbItems(const httplib::Request& req, httplib::Response& res) {
    std::string error;
    if (!CheckSigned(req, error)) return SendXml(res, ErrorAnswer(ErrSignature, "Invalid signature", error));
    const auto cond = ReadCond<Taobao_Items_Traits>(req);
    if (!SignatureMatches<Taobao_Items_Traits>(cond, Param(req, "stamp"), Param(req, "sign")))
        return SendXml(res, ErrorAnswer(ErrSignature, "Invalid signature"));
    if (!IsValidUtf8(cond.q)) Invalid("q");
    if (!IsValidUtf8(cond.nicks)) Invalid("nicks");
    if (cond.q.empty() && cond.cid.empty() && cond.nicks.empty()) Missing("q, cid or nicks");

    ShopQuery q;
    q.nicks = SplitList(cond.nicks, ',');
    q.terms = SplitTerms(cond.q);
    q.cid = CidParam(req, "cid");
    q.start_price_cents = PriceParam(req, "start_price");
    q.end_price_cents = PriceParam(req, "end_price");
    if (!cond.order_by.empty()) {
        auto key = ParseShopOrder(cond.order_by);
        if (!key) Invalid("order_by");
        q.sort = *key;
    }
    q.page_no = PageParam(req, "page_no");
    const Page page = m_searcher->ListShop(q);
    SendXml(res, TbItemsAnswer(*m_catalogue, page, {RequestBase(req), cond.pid, FieldsParam(req)}));
}

// num_iids is a comma list of at most MaxConvertIds ids. Malformed ids fail the request, and
// unknown ones are dropped.
void ProxyServer::HandleConvert(const httplib::Request& req, httplib::Response& res) {
    std::string error;
    if (!CheckSigned(req, error)) return SendXml(res, ErrorAnswer(ErrSignature, "Invalid signature", error));
    const auto cond = ReadCond<Taobaoke_Items_Convert_Traits>(req);
    if (!SignatureMatches<Taobaoke_Items_Convert_Traits>(cond, Param(req, "stamp"), Param(req, "sign")))
        return SendXml(res, ErrorAnswer(ErrSignature, "Invalid signature"));
    if (cond.num_iids.empty()) Missing("num_iids");

    const auto ids = SplitList(cond.num_iids, ',');
    if (ids.size() > MaxConvertIds) Invalid("num_iids");
    std::vector<const Item*> items;
    for (const auto& text : ids) {
        auto id = ParseInt(text, 0, 999999999999999999LL);
        if (!id) Invalid("num_iids");
        const Item* item = m_catalogue->FindItem(static_cast<std::uint64_t>(*id));
        // A repeated id keeps only its first place.
        if (item && std::find(items.begin(), items.end(), item) == items.end()) items.push_back(item);
    }
    // The platform does not keep the order of the ids; neither do we, so
    // clients must pair the rows by num_iid.
    std::reverse(items.begin(), items.end());
    SendXml(res, ConvertAnswer(*m_catalogue, items, {RequestBase(req), cond.pid, FieldsParam(req)}));
}

// Returns the cached PNG for an id and size, or builds and stores it. The cache holds at most
// PicturesKept entries, and m_pictureOrder is a ring of keys in insertion order. Once the ring is
// full, each new key replaces the oldest key, and that key's picture is erased.
std::string ProxyServer::Picture(std::uint64_t num_iid, int size) {
    constexpr std::size_t PicturesKept = 4096; // a few pages of every size, some MB
    const std::pair<std::uint64_t, int> key{num_iid, size};
    {
        std::lock_guard<std::mutex> lock(m_picturesMutex);
        const auto it = m_pictures.find(key);
        if (it != m_pictures.end()) return it->second;
    }
    // Two threads may build the same picture at once. Only the first emplace is stored; the other
    // thread returns its own copy and records nothing.
    std::string png = ItemPicturePng(num_iid, size); // made outside the lock
    std::lock_guard<std::mutex> lock(m_picturesMutex);
    if (m_pictures.emplace(key, png).second) {
        if (m_pictureOrder.size() < PicturesKept) {
            m_pictureOrder.push_back(key);
        } else {
            // m_pictureNext points at the oldest key. It advances one slot per eviction and wraps
            // at PicturesKept.
            m_pictures.erase(m_pictureOrder[m_pictureNext]);
            m_pictureOrder[m_pictureNext] = key;
            m_pictureNext = (m_pictureNext + 1) % PicturesKept;
        }
    }
    return png;
}

// A request without a pid gets a 400 and the bare word error. Otherwise the update URL defaults to
// the archive path under the request's base URL.
void ProxyServer::HandleOk(const httplib::Request& req, httplib::Response& res) {
    if (Param(req, "pid").empty()) {
        res.status = 400;
        res.set_content("error", "text/plain; charset=utf-8");
        return;
    }
    const std::string base = RequestBase(req);
    const std::string update_url =
        m_options.update_url.empty() ? base + UpdateArchivePath : m_options.update_url;
    // Line 1 is a header; lines 2 to 7 are read by position: notice, home page,
    // update name, version, update URL, build.
    std::string text = "[Velmora]\r\n";
    text += "notice=欢迎使用 Velmora 购物助手\r\n";
    text += "home=" + base + "/aobao/III/pindao.html\r\n";
    text += "UpdateName=" + m_options.update_name + "\r\n";
    text += "Version=" + m_options.version + "\r\n";
    text += "UpdateUrl=" + update_url + "\r\n";
    text += "build=velmora-proxy seed " + std::to_string(m_options.seed) + "\r\n";
    res.set_content(text, "text/plain; charset=utf-8");
}

// Reached only with --control. ping and reset answer ok. faults applies the given parameters to a
// copy of the current faults and echoes the result. stats lists the counters and per-path hits,
// and any other name gives 404.
void ProxyServer::HandleControl(const httplib::Request& req, httplib::Response& res) {
    const std::string what = req.matches[1].str();
    std::string out;
    if (what == "ping") {
        out = "ok\n";
    } else if (what == "reset") {
        // Replaces every fault with a default Faults.
        SetFaults({});
        out = "ok\n";
    } else if (what == "faults") {
        Faults f = faults();
        // A value out of range answers 400 and changes nothing.
        const auto refuse = [&res](const char* text) {
            res.status = 400;
            res.set_content(text, "text/plain; charset=utf-8");
        };
        // An absent parameter keeps value. A present one must parse within 0 to hi, or the call
        // fails.
        const auto number = [&req](const char* name, std::int64_t hi, int& value) {
            if (!req.has_param(name)) return true;
            const auto n = ParseInt(Param(req, name), 0, hi);
            if (n) value = static_cast<int>(*n);
            return n.has_value();
        };
        if (!number("delay_ms", 600000, f.delay_ms)) return refuse("delay_ms: expected 0 to 600000\n");
        // A path list that is present replaces the old list entirely, and an empty value clears
        // it.
        if (req.has_param("delay")) SetPaths(f.delay_paths, Param(req, "delay"));
        if (req.has_param("stall")) SetPaths(f.stall_paths, Param(req, "stall"));
        if (req.has_param("fail")) SetPaths(f.fail_paths, Param(req, "fail"));
        if (req.has_param("close")) SetPaths(f.close_paths, Param(req, "close"));
        if (req.has_param("picture_delay_ms") &&
            !ParseDelayRange(Param(req, "picture_delay_ms"), f.picture_delay_min_ms, f.picture_delay_max_ms))
            return refuse("picture_delay_ms: expected MIN-MAX from 0 to 600000\n");
        if (!number("picture_fail_percent", 100, f.picture_fail_percent))
            return refuse("picture_fail_percent: expected 0 to 100\n");
        SetFaults(f);
        out = "delay_ms=" + std::to_string(f.delay_ms) + "\ndelay=" + JoinPaths(f.delay_paths) +
              "\nstall=" + JoinPaths(f.stall_paths) + "\nfail=" + JoinPaths(f.fail_paths) +
              "\nclose=" + JoinPaths(f.close_paths) + "\npicture_delay_ms=" + DelayRangeText(f) +
              "\npicture_fail_percent=" + std::to_string(f.picture_fail_percent) + "\n";
    } else if (what == "stats") {
        out = "count_visits=" + std::to_string(m_countVisits.load()) + "\n";
        out += "requests=" + std::to_string(m_requests.load()) + "\n";
        // The counters read above are atomic; the failure count and the hits need m_mutex.
        std::lock_guard<std::mutex> lock(m_mutex);
        out += "picture_failures=" + std::to_string(m_pictureFailures) + "\n";
        for (const auto& [path, n] : m_hits)
            out += "hits " + path + "=" + std::to_string(n) + "\n";
    } else {
        res.status = 404;
        return;
    }
    res.set_header("Cache-Control", "no-store");
    res.set_content(out, "text/plain; charset=utf-8");
}

} // namespace proxy
