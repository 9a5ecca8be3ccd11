// A small blocking HTTP GET client on libcurl. One instance keeps one connection
// handle (and its cookies) for its whole life.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>

typedef void CURL;

struct HttpResponse {
    bool ok = false;      // transfer complete and status 2xx
    bool aborted = false; // ended by Abort(): no answer to act on
    long status = 0;      // HTTP status, 0 when no answer arrived
    std::string body;     // bytes as received (empty when a sink took them)
    std::string error;    // why ok is false (transport error or status)
};

// Initialises libcurl once per process; safe to call any number of times. Call it
// from the main thread before any other thread starts; clients also call it.
void HttpGlobalInit();

class HttpClient {
public:
    static constexpr long DefaultReadTimeoutMs = 15000;
    static constexpr long DefaultConnectTimeoutMs = 15000;
    static constexpr size_t DefaultMaxBodyBytes = size_t(16) * 1024 * 1024;

    // Receives the body piece by piece; returning false ends the transfer as a
    // failure.
    using Sink = std::function<bool(const char* data, size_t size)>;

    // readTimeoutMs: longest silence once connected (0 = no limit).
    explicit HttpClient(long readTimeoutMs = DefaultReadTimeoutMs);
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // The read time-out counts silence from the moment the connection is made;
    // every header line and body piece restarts it.
    void SetReadTimeoutMs(long ms) { m_readTimeoutMs = ms < 0 ? 0 : ms; }
    long ReadTimeoutMs() const { return m_readTimeoutMs; }
    // Longest connection set-up (0 = no limit of ours).
    void SetConnectTimeoutMs(long ms) { m_connectTimeoutMs = ms < 0 ? 0 : ms; }
    long ConnectTimeoutMs() const { return m_connectTimeoutMs; }
    // Longest whole transfer, however steadily the bytes come (0 = no limit).
    void SetTransferTimeoutMs(long ms) { m_transferTimeoutMs = ms < 0 ? 0 : ms; }
    long TransferTimeoutMs() const { return m_transferTimeoutMs; }
    // A larger body ends the transfer as a failure.
    void SetMaxBodyBytes(size_t bytes) { m_maxBodyBytes = bytes; }
    size_t MaxBodyBytes() const { return m_maxBodyBytes; }

    // Ends a transfer running on another thread within about a second, and
    // every later one at once, until ResetAbort. Safe from any thread.
    void Abort() { m_abort.store(true); }
    void ResetAbort() { m_abort.store(false); }
    bool IsAborted() const { return m_abort.load(); }

    // GET of the URL exactly as given: no redirects followed, no request headers
    // added, http and https only. Cookies set by earlier answers are sent back.
    HttpResponse Get(const std::string& url);
    // The same, with the body handed to sink instead of kept in the response.
    HttpResponse Get(const std::string& url, const Sink& sink);

private:
    CURL* m_handle = nullptr;
    long m_readTimeoutMs;
    long m_connectTimeoutMs = DefaultConnectTimeoutMs;
    long m_transferTimeoutMs = 0;
    size_t m_maxBodyBytes = DefaultMaxBodyBytes;
    std::atomic<bool> m_abort{false};
};
