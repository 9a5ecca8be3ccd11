// Download of one URL into a file: the body is streamed to a temporary name
// beside the file and renamed into place once complete.
#pragma once

#include <cstdint>
#include <string>

class HttpClient;

struct DownloadResult {
    bool ok = false;
    bool aborted = false; // the client's abort flag ended it
    std::string error;
};

// Replaces path only when the whole body arrived with a success status; a
// body larger than maxBytes is a failure. No temporary file stays behind.
DownloadResult DownloadToFile(HttpClient& http, const std::string& url, const std::string& path,
                              std::uint64_t maxBytes);
