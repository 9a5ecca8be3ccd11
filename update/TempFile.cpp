/*
 * Builds file names from the process id and a process-wide counter and hands each to OpenNewFile,
 * trying up to 100 names. TPrivateFolder asks MakePrivateFolder for a folder under parent and
 * removes that folder and its contents when destroyed.
 */
#include "update/TempFile.h"

#include <atomic>
#include <filesystem>
#include <system_error>

#include "platform/Files.h"
#include "platform/Process.h"

namespace fs = std::filesystem;

namespace {

std::atomic<unsigned> g_counter{0};

} // namespace

std::FILE* CreateFreshFile(const std::string& prefix, const std::string& suffix, std::string& path) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The pid keeps processes apart and the atomic counter keeps threads apart. With prefix
        // "/tmp/a-", pid 4242 and counter 7, the name is "/tmp/a-4242-7.part".
        path = prefix + std::to_string(CurrentProcessId()) + "-" + std::to_string(g_counter.fetch_add(1)) +
               suffix;
        if (std::FILE* f = OpenNewFile(path)) return f;
    }
    return nullptr;
}

TPrivateFolder::TPrivateFolder(const std::string& parent, const std::string& prefix) {
    std::string base = parent;
    if (!base.empty() && base.back() != '/' && base.back() != '\\')
        base += static_cast<char>(fs::path::preferred_separator);
    base += prefix;
    m_path = MakePrivateFolder(base);
    if (!m_path.empty()) m_path += static_cast<char>(fs::path::preferred_separator);
}

TPrivateFolder::~TPrivateFolder() {
    if (m_path.empty()) return;
    std::error_code ec;
    // The constructor appended a separator whenever m_path is non-empty, so dropping the last
    // character names the folder itself. ec keeps failures from throwing out of the destructor.
    fs::remove_all(fs::path(m_path.substr(0, m_path.size() - 1)), ec); // without the separator
}
