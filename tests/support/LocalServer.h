// One local HTTP server for tests: 127.0.0.1 on an ephemeral port, a bounded
// start-up wait, the base URL, every request recorded, a replaceable handler,
// and a hold that keeps answers back until released (or the server goes).
// Header-only; needs httplib::httplib and no Qt.
#pragma once

#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

class LocalServer {
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    struct Request {
        std::string path;
        std::string target; // path and query as sent
        std::string cookie;
    };

    explicit LocalServer(Handler handler = {}) : m_handler(std::move(handler)) {
        m_server.Get(".*",
                     [this](const httplib::Request& req, httplib::Response& res) { Dispatch(req, res); });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        if (m_port <= 0) throw std::runtime_error("LocalServer: no free port");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!m_server.is_running()) {
            if (std::chrono::steady_clock::now() > deadline) {
                m_server.stop();
                m_thread.join();
                throw std::runtime_error("LocalServer: did not start");
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    ~LocalServer() {
        Release();
        {
            std::lock_guard lock(m_mutex);
            m_closing = true;
        }
        m_cv.notify_all();
        m_server.stop();
        m_thread.join();
    }

    LocalServer(const LocalServer&) = delete;
    LocalServer& operator=(const LocalServer&) = delete;

    int Port() const { return m_port; }
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(m_port); }

    void Respond(Handler h) {
        std::lock_guard lock(m_mutex);
        m_handler = std::move(h);
    }
    // Answers every request with body and status 200.
    void Serve(std::string body, std::string type = "text/xml") {
        Respond([body = std::move(body), type = std::move(type)](
                    const httplib::Request&, httplib::Response& res) { res.set_content(body, type); });
    }

    // Answers nothing until the server goes away (at most limit); later
    // Respond or Serve calls answer the requests that come after them.
    void Stall(std::chrono::milliseconds limit = std::chrono::seconds(30)) {
        Respond([this, limit](const httplib::Request&, httplib::Response& res) {
            std::unique_lock lock(m_mutex);
            m_cv.wait_for(lock, limit, [this] { return m_closing; });
            res.status = 503;
        });
    }

    // While held, every answer waits (at most holdLimit) until Release or the
    // server's end; a handler that never answers is a Hold without Release.
    void Hold() {
        std::lock_guard lock(m_mutex);
        m_held = true;
    }
    void Release() {
        {
            std::lock_guard lock(m_mutex);
            m_held = false;
        }
        m_cv.notify_all();
    }
    // For a handler: waits until Release or the server's end, at most limit.
    void WaitWhileHeld(std::chrono::milliseconds limit = std::chrono::seconds(30)) {
        std::unique_lock lock(m_mutex);
        m_cv.wait_for(lock, limit, [this] { return !m_held || m_closing; });
    }

    std::vector<Request> Requests() {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }
    std::vector<std::string> Targets() {
        std::vector<std::string> t;
        for (const auto& r : Requests())
            t.push_back(r.target);
        return t;
    }

    // A loopback port on which nothing listens (bound once, then closed).
    static int ClosedPort() {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        int port = 0;
        if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
            port = ntohs(a.sin_port);
        if (fd >= 0) ::close(fd);
        return port;
    }
    static std::string ClosedBase() { return "http://127.0.0.1:" + std::to_string(ClosedPort()); }

private:
    void Dispatch(const httplib::Request& req, httplib::Response& res) {
        Handler h;
        {
            std::lock_guard lock(m_mutex);
            m_requests.push_back({req.path, req.target, req.get_header_value("Cookie")});
            h = m_handler;
        }
        WaitWhileHeld();
        if (h)
            h(req, res);
        else
            res.status = 404;
    }

    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_held = false;
    bool m_closing = false;
    Handler m_handler;
    std::vector<Request> m_requests;
};
