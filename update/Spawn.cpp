#include "update/Spawn.h"

#ifndef _WIN32
#include <cerrno>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

bool SpawnDetached(const std::vector<std::string>& args, int passFd) {
#ifdef _WIN32
    (void)args;
    (void)passFd;
    return false;
#else
    if (args.empty()) return false;
    // Everything the children need is prepared before fork: after it only
    // async-signal-safe calls are made.
    std::vector<const char*> argv;
    argv.reserve(args.size() + 1);
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    argv.push_back(nullptr);
    // The grandchild reports a failed exec through this pipe; a successful one
    // closes it.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return false;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(report[0]);
        ::close(report[1]);
        return false;
    }
    if (child == 0) {
        ::setsid();
        if (::fork() != 0) ::_exit(0);
        const int keep = report[1] == 3 ? ::dup(report[1]) : report[1];
        if (passFd == 3)
            ::fcntl(3, F_SETFD, 0);
        else if (passFd >= 0)
            ::dup2(passFd, 3); // the copy is inherited by the program
        const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        if (null >= 0) {
            ::dup2(null, 0);
            ::dup2(null, 1);
            ::dup2(null, 2);
        }
        // Descriptors above the passed one are not for the program.
        const int first = passFd >= 0 ? 4 : 3;
        for (int fd = first; fd < 1024; ++fd)
            if (fd != keep) ::close(fd);
#ifdef __linux__
        ::close_range(1024, ~0U, 0);
#endif
        ::fcntl(keep, F_SETFD, FD_CLOEXEC);
        ::execv(argv[0], const_cast<char* const*>(argv.data()));
        const char failed = 1;
        (void)!::write(keep, &failed, 1);
        ::_exit(127);
    }
    ::close(report[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    char failed = 0;
    ssize_t n;
    while ((n = ::read(report[0], &failed, 1)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    return n == 0;
#endif
}
