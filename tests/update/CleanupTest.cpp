// Removal of the old program after exit by the detached remover (POSIX), run
// from a child process that plays the old program (the batch file of Windows:
// UpdateBatchTest.cpp).
#include "update/Cleanup.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "tests/update/UpdateTestUtil.h"

namespace {

// Forks a child that schedules the removal and then waits for a byte on a
// pipe before it ends; returns the write end (closing it ends the child).
struct OldProgram {
    pid_t pid = -1;
    int go = -1;
    bool scheduled = false;

    OldProgram(const std::string& oldPath, const std::string& newPath) {
        int toChild[2], fromChild[2];
        if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0) return;
        pid = ::fork();
        if (pid == 0) {
            ::close(toChild[1]);
            ::close(fromChild[0]);
            const char result = RemoveAfterExit(oldPath, newPath) ? 1 : 0;
            (void)!::write(fromChild[1], &result, 1);
            char c;
            (void)!::read(toChild[0], &c, 1);
            ::_exit(0);
        }
        ::close(toChild[0]);
        ::close(fromChild[1]);
        char result = 0;
        (void)!::read(fromChild[0], &result, 1);
        ::close(fromChild[0]);
        scheduled = result == 1;
        go = toChild[1];
    }
    void End() {
        ::close(go);
        int status;
        ::waitpid(pid, &status, 0);
    }
};

TEST(RemoveAfterExit, TheOldFileGoesOnlyOnceTheProcessHasEnded) {
    ScratchDir dir;
    const fs::path old = dir.path() / "velmora";
    const fs::path installed = dir.path() / "VelmoraUpdate";
    WriteAll(old, "old program");
    WriteAll(installed, "new program");
    OldProgram program(old.string(), installed.string());
    ASSERT_TRUE(program.scheduled);
    // Still running: the file stays.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(fs::exists(old));
    program.End();
    EXPECT_TRUE(WaitFor([&] { return !fs::exists(old); }));
    EXPECT_TRUE(fs::exists(installed));
}

TEST(RemoveAfterExit, NeverTheFileJustInstalled) {
    ScratchDir dir;
    const fs::path program = dir.path() / "velmora";
    WriteAll(program, "new program under the old name");
    struct Case {
        const char* name;
        std::string oldPath, newPath;
    } cases[] = {
        {"same path", program.string(), program.string()},
        {"same file spelt differently", program.string(), (dir.path() / "." / "velmora").string()},
        {"relative old path", "velmora", (dir.path() / "other").string()},
    };
    for (const Case& c : cases) {
        OldProgram p(c.oldPath, c.newPath);
        EXPECT_FALSE(p.scheduled) << c.name;
        p.End();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(fs::exists(program));
}

} // namespace
