// The reference proxy's HTTP server: every path of the proxy's address space
// over the sample catalogue, with faults that tests can switch on, and, when
// asked for, the control paths that switch them at run time.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "VelmoraConfig.h"

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

namespace proxy {

class Catalogue;
class Searcher;

// Faults applied to every path except the control paths under /control/ (when
// they are served).
struct Faults {
    int delay_ms = 0;                  // every answer waits this long
    std::set<std::string> delay_paths; // when not empty, only these paths wait
    std::set<std::string> stall_paths; // held without an answer for stall_ms, then closed
    std::set<std::string> fail_paths;  // answered with 500
    std::set<std::string> close_paths; // connection closed without an answer
    // A distant picture host: every picture answer (/pic/, /newrank/) waits a
    // uniform draw from [picture_delay_min_ms, picture_delay_max_ms], and
    // picture_fail_percent of them fail with 503. The draws come from the
    // catalogue seed, the path and how often it was asked, so a run repeats
    // whatever order its requests arrive in, and a picture asked again is
    // drawn anew.
    int picture_delay_min_ms = 0;
    int picture_delay_max_ms = 0;
    int picture_fail_percent = 0;
};

// "MIN-MAX" or "N" (N-N) in milliseconds, 0 to 600000, MIN <= MAX.
bool ParseDelayRange(const std::string& text, int& min, int& max);

struct ProxyOptions {
    std::string host = "127.0.0.1";
    int port = 18080; // 0: any free port
    std::uint64_t seed = 1;
    bool gbk = false; // XML answers GBK-declared and GBK-encoded
    // Software information announced by ok.php; by default the release this
    // proxy was built with, so a program of the same build sees no update.
    std::string version = "v" VELMORA_VERSION;
    std::string update_name = "VelmoraUpdate";
    std::string update_url;     // empty: this server's update archive path
    std::string update_archive; // file served at UpdateArchivePath; empty: none
    Faults faults;
    // Serves the control paths under /control/. Off, they answer 404 like any
    // unknown path: anyone who reaches the port, a web page's <img> included,
    // could otherwise switch the faults on.
    bool control = false;
    int stall_ms = 20000; // longer than the client's 15 s read time-out
    std::string log_path; // every request line, one per line
    std::size_t items = 6000;
    std::size_t sellers = 360;
};

inline constexpr const char* UpdateArchivePath = "/aobao/III/update.zip";
inline constexpr std::size_t MaxConvertIds = 40;

// What the command line asks for besides serving.
enum class ProxyAction { Serve, ShowHelp, ShowVersion };

// Parses the command line into options; false with a message on error.
// "--help" and "--version" set action and return true at once.
bool ParseOptions(const std::vector<std::string>& args, ProxyOptions& options, ProxyAction& action,
                  std::string& error);
std::string Usage();

class ProxyServer {
public:
    explicit ProxyServer(ProxyOptions options);
    ~ProxyServer();
    ProxyServer(const ProxyServer&) = delete;
    ProxyServer& operator=(const ProxyServer&) = delete;

    // Binds the listening socket; returns the port, or -1 when it cannot bind.
    int Bind();
    // Serves until Stop(); call after Bind().
    void Run();
    // Bind() and Run() on a thread of its own; returns the port or -1.
    int Start();
    // Ends Run(); wakes stalled requests. Safe to call more than once.
    void Stop();

    int port() const { return m_port; }
    std::string BaseUrl() const; // "http://host:port"
    const Catalogue& catalogue() const { return *m_catalogue; }

    void SetFaults(Faults faults);
    Faults faults() const;
    std::uint64_t CountVisits() const { return m_countVisits.load(); }
    std::uint64_t Hits(const std::string& path) const;

private:
    void Routes();
    bool ApplyFaults(const httplib::Request& req, httplib::Response& res);
    void LogRequest(const httplib::Request& req);
    std::string RequestBase(const httplib::Request& req) const;
    void SendXml(httplib::Response& res, const std::string& body, int status = 200) const;

    void HandleTbkItems(const httplib::Request& req, httplib::Response& res);
    void HandleItemcats(const httplib::Request& req, httplib::Response& res);
    void HandleTbItems(const httplib::Request& req, httplib::Response& res);
    void HandleConvert(const httplib::Request& req, httplib::Response& res);
    void HandleOk(const httplib::Request& req, httplib::Response& res);
    void HandleControl(const httplib::Request& req, httplib::Response& res);
    std::string Picture(std::uint64_t num_iid, int size); // made once, then kept

    ProxyOptions m_options;
    std::unique_ptr<Catalogue> m_catalogue;
    std::unique_ptr<Searcher> m_searcher;
    std::unique_ptr<httplib::Server> m_server;
    std::string m_pindaoHtml, m_huodongHtml;
    std::vector<std::string> m_creditIcons;
    // Item pictures made so far, as a picture server serves files it has:
    // (item, size) -> PNG; bounded, the oldest made goes first.
    std::map<std::pair<std::uint64_t, int>, std::string> m_pictures;
    std::vector<std::pair<std::uint64_t, int>> m_pictureOrder; // ring of m_pictures' keys
    std::size_t m_pictureNext = 0;
    std::mutex m_picturesMutex;
    int m_port = -1;
    std::thread m_thread;

    mutable std::mutex m_mutex; // m_faults, m_hits, m_pictureAsks, m_pictureFailures, m_log
    Faults m_faults;
    std::map<std::string, std::uint64_t> m_hits;
    std::unordered_map<std::string, std::uint32_t> m_pictureAsks; // for the picture draws
    std::uint64_t m_pictureFailures = 0;
    std::FILE* m_log = nullptr;
    std::atomic<std::uint64_t> m_countVisits{0};
    std::atomic<std::uint64_t> m_requests{0};

    std::mutex m_stopMutex;
    std::condition_variable m_stopCv;
    bool m_stopping = false;
};

} // namespace proxy
