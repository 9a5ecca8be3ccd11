/*
 * Arranges removal of the old program file after an update. On Windows a batch text retries
 * deleting the file until it is gone and then deletes itself. Elsewhere a shell receives the path
 * as its first argument, not inside its script text, and waits on this process before removing it.
 */
#include "update/Cleanup.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/Process.h"

namespace fs = std::filesystem;

std::string UpdateBatchText(const std::string& programName) {
    return "@echo off\r\n"
           ":loop\r\n"
           "del \"" +
           programName +
           "\"\r\n"
           "if exist \"" +
           programName +
           "\" goto loop\r\n"
           "del update.bat\r\n";
}

bool WriteUpdateBatch(const std::string& path, const std::string& programName) {
    // Binary mode keeps the CR LF line ends as written; a short write or a failed close both count
    // as failure.
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const std::string text = UpdateBatchText(programName);
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && written;
}

bool RemoveAfterExit(const std::string& oldPath, const std::string& newPath) {
    const fs::path old(oldPath);
    if (!old.is_absolute()) return false;
    std::error_code ec;
    // Both paths are compared in canonical form, so a new release written over the old file's own
    // path is never removed.
    if (fs::weakly_canonical(old, ec) == fs::weakly_canonical(fs::path(newPath), ec)) return false;
    // The remover's read ends when this process has ended, however it ends.
    return StartWatchingThisProcess(
        {"/bin/sh", "-c", "read _ <&3; rm -f -- \"$1\"", "velmora-cleanup", oldPath});
}
