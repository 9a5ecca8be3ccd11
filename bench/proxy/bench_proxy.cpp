// Serving speed of velmora-proxy: signed 40-item search pages over loopback,
// keep-alive connections, the server in this process. Bounded: stops after a
// fixed number of requests or a time limit, whichever comes first.
//   velmora_proxy_bench [requests per client (default 3000)]
// Figures: proxy.<mix>.clients_<n>.rate (requests per second) and
// proxy.<mix>.clients_<n>.failed for each mix of pages and number of clients.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

#include "bench/support/Figure.h"
#include "proxy/Catalogue.h"
#include "proxy/Server.h"
#include "service/Request.h"
#include "service/Taobaoke_Items.h"

namespace {

using Clock = std::chrono::steady_clock;

// Fills a search condition with the publisher id, path, category "0" and the given keyword, sort
// and page, then builds the URL through the fetcher's own PrepareNames and BuildUrl with the stamp
// from GetStamp; every target is built once before any run, so all requests reuse those URLs.
std::string SearchTarget(const char* keyword, const char* sort, int page) {
    Tbk_Items_Cond cond{};
    cond.pid = PublisherId;
    cond.url = TbkItemsPath;
    cond.cid = "0";
    cond.keyword = keyword;
    cond.sort = sort;
    cond.page_no = std::to_string(page);
    Tbk_Items_Info names{};
    TFetcher<Taobaoke_Items_Traits>::PrepareNames(names);
    return TFetcher<Taobaoke_Items_Traits>::BuildUrl(cond, names, GetStamp());
}

// Totals of one Run: requests counts every request made, failed ones included, and seconds is the
// wall time until all clients have joined.
struct Result {
    long requests = 0, failures = 0;
    double seconds = 0;
};

// Each client thread has its own keep-alive connection and walks the targets from offset c: with 5
// targets, client 1 asks 1, 2, 3, 4, 0, 1, and so on.
Result Run(int port, const std::vector<std::string>& targets, int clients, long per_client, double limit_s) {
    std::atomic<long> done{0}, failed{0};
    const auto start = Clock::now();
    const auto deadline = start + std::chrono::duration<double>(limit_s);
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&, c] {
            httplib::Client client("127.0.0.1", port);
            client.set_keep_alive(true);
            // The deadline is checked only before each request, so one already sent may end after
            // it.
            for (long i = 0; i < per_client && Clock::now() < deadline; ++i) {
                auto res = client.Get(targets[(i + c) % targets.size()].c_str());
                // No answer, a status other than 200, or a body under 1000 bytes counts as a
                // failure; a page with results is expected to be larger.
                if (!res || res->status != 200 || res->body.size() < 1000) failed.fetch_add(1);
                done.fetch_add(1);
            }
        });
    }
    for (auto& t : threads)
        t.join();
    // The time includes starting and joining the threads, so short runs read slightly slow.
    return {done.load(), failed.load(), std::chrono::duration<double>(Clock::now() - start).count()};
}

} // namespace

int main(int argc, char** argv) {
    // atol gives 0 for a non-numeric argument, and then no request is made.
    const long per_client = argc > 1 ? std::atol(argv[1]) : 3000;
    proxy::ProxyOptions options;
    // Port 0 asks Start for a free port; Start returns it, or a value of zero or less when it
    // fails.
    options.port = 0;
    proxy::ProxyServer server(options);
    const int port = server.Start();
    if (port <= 0) {
        std::fprintf(stderr, "cannot start the proxy\n");
        return 1;
    }
    struct Mix {
        const char* name;
        const char* key; // in the figures' names
        std::vector<std::string> targets;
    };
    const std::vector<Mix> mixes = {
        {"all categories, commission volume, pages 1-5",
         "all_categories",
         {SearchTarget("", "commissionVolume_desc", 1), SearchTarget("", "commissionVolume_desc", 2),
          SearchTarget("", "commissionVolume_desc", 3), SearchTarget("", "commissionVolume_desc", 4),
          SearchTarget("", "commissionVolume_desc", 5)}},
        {"keyword \"包邮\", price ascending, page 1", "keyword", {SearchTarget("包邮", "price_asc", 1)}},
    };
    std::printf(
        "velmora-proxy benchmark: %zu items, 40-item pages, loopback keep-alive, %ld requests per client\n",
        server.catalogue().items().size(), per_client);
    for (const Mix& mix : mixes) {
        for (int clients : {1, 2}) {
            // Its figures are dropped; it opens the connections and warms the server before the
            // measured run.
            Run(port, mix.targets, clients, 50, 5); // warm-up
            // Capped at 20 s, so a slow server lowers the request count rather than lengthening
            // the run.
            const Result r = Run(port, mix.targets, clients, per_client, 20);
            std::printf("  %-48s %d client%s: %7.0f requests/s (%ld requests, %ld failed, %.2f s)\n",
                        mix.name, clients, clients == 1 ? " " : "s", r.requests / r.seconds, r.requests,
                        r.failures, r.seconds);
            const std::string series =
                std::string("proxy.") + mix.key + ".clients_" + std::to_string(clients);
            bench::Figure(series + ".rate", r.requests / r.seconds, "req/s", 0);
            bench::Figure(series + ".failed", static_cast<double>(r.failures), "requests", 0);
        }
    }
    server.Stop();
    return 0;
}
