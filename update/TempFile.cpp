#include "update/TempFile.h"

#include <atomic>

#ifndef _WIN32
#include <unistd.h>
#endif

std::FILE* CreateFreshFile(const std::string& prefix, const std::string& suffix, std::string& path) {
    static std::atomic<unsigned> counter{0};
#ifdef _WIN32
    const unsigned long pid = 0;
#else
    const unsigned long pid = static_cast<unsigned long>(::getpid());
#endif
    for (int attempt = 0; attempt < 100; ++attempt) {
        path = prefix + std::to_string(pid) + "-" + std::to_string(counter.fetch_add(1)) + suffix;
        if (std::FILE* f = std::fopen(path.c_str(), "wbx")) return f;
    }
    return nullptr;
}
