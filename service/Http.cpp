/*
 * Runs blocking GET transfers through one libcurl easy handle that the client creates once, sets
 * up in its constructor and reuses for every Get. Each Get fills a Transfer record on its own
 * stack and points the write, header and progress callbacks at it, so they share its counters,
 * limits and flags only for that call. A callback ends a transfer by returning 0 (write) or 1
 * (progress) and first sets a flag saying why. Get reads those flags afterwards to choose the
 * error text. Another thread stops a running Get through the client's atomic abort flag, which is
 * read on every progress call.
 */
#include "service/Http.h"

#include <chrono>
#include <curl/curl.h>
#include <mutex>

namespace {

using Clock = std::chrono::steady_clock;

// Per-call state shared by the three callbacks; it lives on Get's stack and is only valid during
// curl_easy_perform.
struct Transfer {
    CURL* handle = nullptr;
    std::string* body = nullptr;            // the body kept in memory, or
    const HttpClient::Sink* sink = nullptr; // the caller's sink
    size_t received = 0;
    // received never exceeds cap, because WriteBody refuses a piece before adding it.
    size_t cap = 0;
    bool overflow = false;
    bool sinkRefused = false;
    const std::atomic<bool>* abort = nullptr;
    bool aborted = false;
    long readTimeoutMs = 0;
    Clock::time_point start;
    // connected gates the read time-out: Progress checks for silence only once it is set.
    bool connected = false;
    // The last download count seen by Progress; any change in it counts as data arriving.
    curl_off_t lastDown = 0;
    Clock::time_point lastData;
    bool stalled = false;
};

size_t WriteBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    // Written as cap - received so the sum cannot wrap, and since received <= cap the subtraction
    // cannot underflow. With cap 100, received 90 and a 20-byte piece, 20 > 10 and the transfer
    // fails.
    if (n > t->cap - t->received) {
        t->overflow = true;
        return 0; // aborts the transfer
    }
    t->received += n;
    if (t->sink) {
        if (!(*t->sink)(data, n)) {
            t->sinkRefused = true;
            return 0;
        }
    } else {
        t->body->append(data, n);
    }
    return n;
}

// Header lines are data too: they restart the read time-out like body bytes do.
size_t HeaderLine(char*, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    // A header line also proves the connection is up, so it starts the silence clock even before
    // NoteConnection sees a connect time.
    t->connected = true;
    t->lastData = Clock::now();
    return size * count;
}

// The silence clock starts when the connection is made; before that only the
// connection time-out applies.
void NoteConnection(Transfer* t) {
    if (t->connected) return;
    curl_off_t connectUs = 0, pretransferUs = 0;
    curl_easy_getinfo(t->handle, CURLINFO_CONNECT_TIME_T, &connectUs);
    curl_easy_getinfo(t->handle, CURLINFO_PRETRANSFER_TIME_T, &pretransferUs);
    // Both times are microseconds from the start of the transfer; zero means curl has not reached
    // that stage yet.
    if (connectUs <= 0 && pretransferUs <= 0) return;
    t->connected = true;
    // Silence is measured from the moment of connecting, not from now: if the connection was made
    // at 200 ms and first noticed at 900 ms, 700 ms of silence already count.
    t->lastData = t->start + std::chrono::microseconds(connectUs > 0 ? connectUs : pretransferUs);
}

int Progress(void* user, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    // Checked first, so an abort is reported even when another stop reason also holds.
    if (t->abort && t->abort->load()) {
        t->aborted = true;
        return 1; // aborts the transfer
    }
    const auto now = Clock::now();
    // Any change in the downloaded count restarts the silence clock and skips the stall check for
    // this call.
    if (dlnow != t->lastDown) {
        t->lastDown = dlnow;
        t->connected = true;
        t->lastData = now;
        return 0;
    }
    NoteConnection(t);
    // With a 15000 ms limit, a connection at 200 ms and no bytes since, a call at 15300 ms finds
    // 15100 ms of silence and ends the transfer. A limit of 0 disables the check.
    if (t->connected && t->readTimeoutMs > 0 &&
        std::chrono::duration_cast<std::chrono::milliseconds>(now - t->lastData).count() >=
            t->readTimeoutMs) {
        t->stalled = true;
        return 1; // aborts the transfer
    }
    return 0;
}

} // namespace

void HttpGlobalInit() {
    static std::once_flag once;
    // call_once runs curl_global_init at most once, even when clients are built on several threads
    // at the same time.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

HttpClient::HttpClient(long readTimeoutMs) : m_readTimeoutMs(readTimeoutMs < 0 ? 0 : readTimeoutMs) {
    HttpGlobalInit();
    m_handle = curl_easy_init();
    // On failure m_handle stays null, and every Get then answers with an error without
    // transferring.
    if (!m_handle) return;
    // Keeps libcurl from using signals for its time-outs, which matters when transfers run outside
    // the main thread.
    curl_easy_setopt(m_handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(m_handle, CURLOPT_COOKIEFILE, ""); // cookie engine on, nothing loaded
    curl_easy_setopt(m_handle, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(m_handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(m_handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(m_handle, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(m_handle, CURLOPT_PROXY, ""); // no proxy taken from the environment
    curl_easy_setopt(m_handle, CURLOPT_WRITEFUNCTION, WriteBody);
    curl_easy_setopt(m_handle, CURLOPT_HEADERFUNCTION, HeaderLine);
    curl_easy_setopt(m_handle, CURLOPT_XFERINFOFUNCTION, Progress);
    // Without this, libcurl never calls Progress, and neither Abort nor the read time-out would
    // take effect.
    curl_easy_setopt(m_handle, CURLOPT_NOPROGRESS, 0L);
}

HttpClient::~HttpClient() {
    if (m_handle) curl_easy_cleanup(m_handle);
}

HttpResponse HttpClient::Get(const std::string& url) {
    return Get(url, Sink());
}

HttpResponse HttpClient::Get(const std::string& url, const Sink& sink) {
    HttpResponse r;
    if (!m_handle) {
        r.error = "no HTTP handle";
        return r;
    }
    if (m_abort.load()) {
        r.aborted = true;
        r.error = "aborted";
        return r;
    }
    Transfer t;
    t.handle = m_handle;
    // Set even when a sink is given, but WriteBody appends to it only when there is no sink.
    t.body = &r.body;
    t.sink = sink ? &sink : nullptr;
    t.cap = m_maxBodyBytes;
    t.abort = &m_abort;
    t.readTimeoutMs = m_readTimeoutMs;
    t.start = t.lastData = Clock::now();
    curl_easy_setopt(m_handle, CURLOPT_URL, url.c_str());
    // The handle keeps these pointers to this call's Transfer after the call returns; every Get
    // sets them afresh before performing.
    curl_easy_setopt(m_handle, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(m_handle, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(m_handle, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(m_handle, CURLOPT_CONNECTTIMEOUT_MS, m_connectTimeoutMs);
    curl_easy_setopt(m_handle, CURLOPT_TIMEOUT_MS, m_transferTimeoutMs);
    // Lets libcurl refuse a body early when its announced length is over the cap; WriteBody
    // enforces the cap when no length is announced.
    curl_easy_setopt(m_handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(m_maxBodyBytes));

    const CURLcode rc = curl_easy_perform(m_handle);
    // Read even on failure, so a transfer that broke off after the headers still reports its
    // status.
    curl_easy_getinfo(m_handle, CURLINFO_RESPONSE_CODE, &r.status);
    if (rc != CURLE_OK) {
        r.aborted = t.aborted;
        // The order of the tests decides which reason wins when several flags are set.
        r.error = t.aborted                                     ? "aborted"
                  : t.overflow || rc == CURLE_FILESIZE_EXCEEDED ? "body too large"
                  : t.stalled                                   ? "read time-out"
                  : t.sinkRefused                               ? "body not taken"
                                                                : curl_easy_strerror(rc);
        return r;
    }
    // A completed transfer with a status outside 2xx is still a failure, and its body stays in the
    // response.
    if (r.status < 200 || r.status > 299) {
        r.error = "HTTP status " + std::to_string(r.status);
        return r;
    }
    r.ok = true;
    return r;
}
