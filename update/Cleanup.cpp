#include "update/Cleanup.h"

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include "update/Spawn.h"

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
    if (fs::weakly_canonical(old, ec) == fs::weakly_canonical(fs::path(newPath), ec)) return false;
#ifdef _WIN32
    return false;
#else
    // The remover blocks on a pipe whose only writer is this process: the read
    // ends when this process has ended, however it ends.
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    const bool started =
        SpawnDetached({"/bin/sh", "-c", "read _ <&3; rm -f -- \"$1\"", "velmora-cleanup", oldPath}, fds[0]);
    ::close(fds[0]);
    if (!started) ::close(fds[1]);
    return started; // the write end stays open until this process ends
#endif
}
