#include "update/Download.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "service/Http.h"

namespace fs = std::filesystem;

DownloadResult DownloadToFile(HttpClient& http, const std::string& url, const std::string& path,
                              std::uint64_t maxBytes) {
    DownloadResult result;
    std::error_code ec;
    // A fresh name, created exclusively: the folder may be shared with others,
    // and nothing there that already exists (or links elsewhere) is written.
    static std::atomic<unsigned> counter{0};
#ifdef _WIN32
    const unsigned long pid = 0;
#else
    const unsigned long pid = static_cast<unsigned long>(::getpid());
#endif
    std::string partial;
    std::FILE* out = nullptr;
    for (int attempt = 0; attempt < 100 && !out; ++attempt) {
        partial = path + ".part-" + std::to_string(pid) + "-" + std::to_string(counter.fetch_add(1));
        out = std::fopen(partial.c_str(), "wbx");
    }
    if (!out) {
        result.error = "cannot create " + partial;
        return result;
    }
    std::uint64_t received = 0;
    bool writeFailed = false;
    http.SetMaxBodyBytes(static_cast<size_t>(maxBytes));
    const HttpResponse response = http.Get(url, [&](const char* data, size_t size) {
        received += size;
        if (received > maxBytes) return false;
        if (std::fwrite(data, 1, size, out) != size) {
            writeFailed = true;
            return false;
        }
        return true;
    });
    bool closed = std::fflush(out) == 0;
#ifndef _WIN32
    closed = closed && ::fsync(::fileno(out)) == 0;
#endif
    closed = std::fclose(out) == 0 && closed;
    result.aborted = response.aborted;
    if (!response.ok || writeFailed || !closed || received > maxBytes) {
        result.error = writeFailed || !closed ? "write failed"
                       : received > maxBytes  ? "too large"
                                              : response.error;
        fs::remove(partial, ec);
        return result;
    }
    fs::rename(partial, path, ec);
    if (ec) {
        result.error = "cannot place " + path;
        fs::remove(partial, ec);
        return result;
    }
    result.ok = true;
    return result;
}
