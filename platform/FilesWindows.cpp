#include "platform/Files.h"

#include <windows.h>

#include <bcrypt.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cstdint>

std::FILE* OpenNewFile(const std::string& path) {
    // The C library here knows no "x" in a mode; _O_EXCL says the same.
    const int fd = ::_open(path.c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (fd < 0) return nullptr;
    std::FILE* file = ::_fdopen(fd, "wb");
    if (!file) ::_close(fd);
    return file;
}

bool SyncToDisk(std::FILE* file) {
    return std::fflush(file) == 0 && ::_commit(::_fileno(file)) == 0;
}

std::string MakePrivateFolder(const std::string& base) {
    // A random name, made only where nothing exists yet; the folder inherits
    // the access rules of its parent, the user's own temporary folder.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::uint64_t random = 0;
        if (BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(&random), sizeof random,
                            BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0)
            return {};
        static constexpr char Digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
        std::string path = base;
        for (int k = 0; k < 10; ++k, random /= 36)
            path += Digits[random % 36];
        if (CreateDirectoryA(path.c_str(), nullptr)) return path;
        if (GetLastError() != ERROR_ALREADY_EXISTS) return {};
    }
    return {};
}
