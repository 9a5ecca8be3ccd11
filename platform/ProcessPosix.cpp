#include "platform/Process.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

const char* const ProgramSuffix = "";
const bool ProgramFileLockedWhileRunning = false;

unsigned long CurrentProcessId() {
    return static_cast<unsigned long>(::getpid());
}

std::string RunningProgramPath() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : self.string();
}

// Its own session, not a child of this process, standard streams on
// /dev/null, no descriptor of ours but the one passed on.
bool StartDetached(const std::vector<std::string>& args, int passFd) {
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
}

bool StartWatchingThisProcess(const std::vector<std::string>& argv) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    const bool started = StartDetached(argv, fds[0]);
    ::close(fds[0]);
    if (!started) ::close(fds[1]);
    return started; // the write end stays open until this process ends
}

bool StartProgramFile(const std::string& path, const std::string&) {
    return StartDetached({path});
}

bool StartHiddenCommand(const std::string& commandLine) {
    return StartDetached({"/bin/sh", "-c", commandLine});
}

// The desktop's programs and the window's stacking are the toolkit's here.
bool StartCalculatorProgram() {
    return false;
}

bool StartBrowserProgram() {
    return false;
}

bool BringNativeWindowToFront(std::uintptr_t) {
    return false;
}

bool IsTaskbarMenuRequest(const void*, std::uintptr_t) {
    return false;
}
