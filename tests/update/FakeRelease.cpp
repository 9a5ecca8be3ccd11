// Stands for a new release in the update tests: records that it was started by
// creating "<its own path>.started" holding its working folder, then ends.
#include <unistd.h>

#include <cstdio>
#include <string>

int main() {
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return 1;
    const std::string marker = std::string(self, static_cast<size_t>(n)) + ".started";
    std::FILE* f = std::fopen(marker.c_str(), "w");
    if (!f) return 1;
    char cwd[4096];
    std::fputs(::getcwd(cwd, sizeof cwd) ? cwd : "?", f);
    std::fclose(f);
    return 0;
}
