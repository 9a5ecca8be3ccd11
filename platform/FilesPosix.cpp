#include "platform/Files.h"

#include <stdlib.h>
#include <unistd.h>

std::FILE* OpenNewFile(const std::string& path) {
    return std::fopen(path.c_str(), "wbx");
}

bool SyncToDisk(std::FILE* file) {
    return std::fflush(file) == 0 && ::fsync(::fileno(file)) == 0;
}

std::string MakePrivateFolder(const std::string& base) {
    // mkdtemp makes the folder under an unpredictable name with mode 0700.
    std::string pattern = base + "XXXXXX";
    return ::mkdtemp(pattern.data()) ? pattern : std::string();
}
