// Download of one URL into a file: the body is streamed to a temporary name
// beside the file and renamed into place once complete.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

class HttpClient;

struct DownloadResult {
    bool ok = false;
    bool aborted = false; // the client's abort flag ended it
    std::string error;
};

// Each piece of the body, in order, once it is written to the file.
using DownloadObserver = std::function<void(const char* data, std::size_t size)>;

// Replaces path only when the whole body arrived with a success status; a
// body larger than maxBytes is a failure. No temporary file stays behind.
// observe, when set, sees every byte that was written (a hash, for instance,
// is then complete when the download is).
DownloadResult DownloadToFile(HttpClient& http, const std::string& url, const std::string& path,
                              std::uint64_t maxBytes, const DownloadObserver& observe = {});
