/*
 * Streams one HTTP body into a uniquely named temporary file beside the target. The file is
 * renamed over the target only when the body arrived whole, within the byte limit, with every
 * write synced. On any failure the temporary file is removed and the result carries a short
 * reason.
 */
#include "update/Download.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

#include "platform/Files.h"
#include "service/Http.h"
#include "update/TempFile.h"

namespace fs = std::filesystem;

DownloadResult DownloadToFile(HttpClient& http, const std::string& url, const std::string& path,
                              std::uint64_t maxBytes, const DownloadObserver& observe) {
    DownloadResult result;
    std::error_code ec;
    std::string partial;
    std::FILE* out = CreateFreshFile(path + ".part-", "", partial);
    if (!out) {
        result.error = "cannot create " + partial;
        return result;
    }
    std::uint64_t received = 0;
    bool writeFailed = false;
    http.SetMaxBodyBytes(static_cast<size_t>(maxBytes));
    const HttpResponse response = http.Get(url, [&](const char* data, size_t size) {
        // The count rises before writing, so a piece that would cross maxBytes is neither written
        // nor observed, and it stops the transfer.
        received += size;
        if (received > maxBytes) return false;
        if (std::fwrite(data, 1, size, out) != size) {
            writeFailed = true;
            return false;
        }
        if (observe) observe(data, size);
        return true;
    });
    // The file counts as closed only if both the sync and the close succeed.
    bool closed = SyncToDisk(out);
    closed = std::fclose(out) == 0 && closed;
    result.aborted = response.aborted;
    if (!response.ok || writeFailed || !closed || received > maxBytes) {
        // A local write failure is reported ahead of an oversize body, and either of these ahead
        // of the client's own error.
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
