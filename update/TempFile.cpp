#include "update/TempFile.h"

#include <atomic>
#include <filesystem>
#include <system_error>

#ifndef _WIN32
#include <stdlib.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

std::atomic<unsigned> g_counter{0};

unsigned long ProcessId() {
#ifdef _WIN32
    return 0;
#else
    return static_cast<unsigned long>(::getpid());
#endif
}

} // namespace

std::FILE* CreateFreshFile(const std::string& prefix, const std::string& suffix, std::string& path) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        path = prefix + std::to_string(ProcessId()) + "-" + std::to_string(g_counter.fetch_add(1)) + suffix;
        if (std::FILE* f = std::fopen(path.c_str(), "wbx")) return f;
    }
    return nullptr;
}

TPrivateFolder::TPrivateFolder(const std::string& parent, const std::string& prefix) {
    std::string base = parent;
    if (!base.empty() && base.back() != '/' && base.back() != '\\')
        base += static_cast<char>(fs::path::preferred_separator);
    base += prefix;
#ifdef _WIN32
    for (int attempt = 0; attempt < 100 && m_path.empty(); ++attempt) {
        const std::string candidate = base + std::to_string(g_counter.fetch_add(1));
        std::error_code ec;
        if (fs::create_directory(candidate, ec)) m_path = candidate;
    }
#else
    // mkdtemp makes the folder under an unpredictable name with mode 0700.
    std::string pattern = base + "XXXXXX";
    if (::mkdtemp(pattern.data())) m_path = pattern;
#endif
    if (!m_path.empty()) m_path += static_cast<char>(fs::path::preferred_separator);
}

TPrivateFolder::~TPrivateFolder() {
    if (m_path.empty()) return;
    std::error_code ec;
    fs::remove_all(fs::path(m_path.substr(0, m_path.size() - 1)), ec); // without the separator
}
