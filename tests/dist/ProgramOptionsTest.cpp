// Both programs as a user or a packager meets them on a terminal: --version
// and --help answer at once, with no display and no window system, as root or
// not, and print nothing else; the manual pages describe the options --help
// lists, and no other.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "VelmoraConfig.h"

namespace {

struct Program {
    const char* name;
    const char* executable;
    const char* manPage;
    std::string version; // what --version prints
};

std::vector<Program> Programs() {
    std::vector<Program> programs{{"velmora-proxy", VELMORA_PROXY_EXECUTABLE, VELMORA_PROXY_MAN_PAGE,
                                   "velmora-proxy " VELMORA_VERSION "\n"}};
#ifdef VELMORA_EXECUTABLE
    programs.push_back({"velmora", VELMORA_EXECUTABLE, VELMORA_MAN_PAGE, "Velmora " VELMORA_VERSION "\n"});
#endif
    return programs;
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs executable with args as from a bare terminal: an environment with no
// display, no platform plug-in, no sandbox switch and no logging rules.
RunResult RunBare(const std::string& executable, const std::vector<std::string>& args) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("velmora-options-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string outPath = (folder / "out").string();
    const std::string errPath = (folder / "err").string();

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);

    std::vector<std::string> argStrings{executable};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    argv.reserve(argStrings.size() + 1);
    for (auto& a : argStrings)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::string path = std::string("PATH=") + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
    std::string home = "HOME=" + folder.string();
    std::array<char*, 3> envp{path.data(), home.data(), nullptr};

    RunResult run;
    pid_t pid = 0;
    if (posix_spawn(&pid, executable.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.status = WEXITSTATUS(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    run.out = ReadFile(outPath);
    run.err = ReadFile(errPath);
    std::filesystem::remove_all(folder);
    return run;
}

// The long options named in text: "--name", or "\-\-name" in roff. (A
// hand-written scan: GCC 12 warns inside <regex> under the sanitizers.)
std::set<std::string> LongOptions(const std::string& source) {
    std::string text;
    for (std::size_t i = 0; i < source.size(); ++i) {
        if (source[i] == '\\' && i + 1 < source.size() && source[i + 1] == '-') ++i;
        text += source[i];
    }
    const auto lower = [](char c) { return c >= 'a' && c <= 'z'; };
    const auto word = [&](char c) {
        return lower(c) || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    };
    std::set<std::string> names;
    for (std::size_t i = 0; i + 2 < text.size(); ++i) {
        const bool starts = text[i] == '-' && text[i + 1] == '-' && lower(text[i + 2]) &&
                            (i == 0 || (text[i - 1] != '-' && !word(text[i - 1])));
        if (!starts) continue;
        std::size_t end = i + 2;
        while (end < text.size() && (lower(text[end]) || text[end] == '-'))
            ++end;
        std::string name = text.substr(i, end - i);
        while (name.back() == '-')
            name.pop_back();
        names.insert(name);
        i = end;
    }
    return names;
}

// The text of a manual page's section, from its .SH line to the next.
std::string Section(const std::string& page, const std::string& title) {
    const std::size_t start = page.find("\n.SH " + title + "\n");
    if (start == std::string::npos) return {};
    const std::size_t end = page.find("\n.SH ", start + 1);
    return page.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

} // namespace

TEST(ProgramOptions, VersionAndHelpAnswerOnABareTerminal) {
    for (const Program& p : Programs()) {
        const RunResult version = RunBare(p.executable, {"--version"});
        EXPECT_EQ(version.status, 0) << p.name << ": " << version.err;
        EXPECT_EQ(version.out, p.version) << p.name;
        EXPECT_EQ(version.err, "") << p.name;

        const RunResult help = RunBare(p.executable, {"--help"});
        EXPECT_EQ(help.status, 0) << p.name << ": " << help.err;
        EXPECT_EQ(help.out.rfind(std::string("Usage: ") + p.name + " ", 0), 0u) << p.name << ":\n"
                                                                                << help.out;
        for (const char* option : {"--help", "--version"})
            EXPECT_TRUE(LongOptions(help.out).contains(option)) << p.name << " --help omits " << option;
        EXPECT_EQ(help.err, "") << p.name;
    }
}

TEST(ProgramOptions, ManualPagesDescribeTheOptionsHelpLists) {
    for (const Program& p : Programs()) {
        const std::string page = ReadFile(p.manPage);
        ASSERT_FALSE(page.empty()) << p.manPage;
        const std::set<std::string> listed = LongOptions(RunBare(p.executable, {"--help"}).out);
        ASSERT_FALSE(listed.empty()) << p.name;
        // Every option --help lists has its paragraph under OPTIONS, and every
        // option there is one the program takes.
        const std::set<std::string> described = LongOptions(Section(page, "OPTIONS"));
        EXPECT_EQ(described, listed) << p.name << ": the manual page and --help disagree";
        EXPECT_NE(page.find(".TH " +
                            std::string(p.name == std::string("velmora") ? "VELMORA" : "VELMORA-PROXY") +
                            " 1 "),
                  std::string::npos)
            << p.name;
        EXPECT_NE(page.find("\"Velmora " VELMORA_VERSION "\""), std::string::npos)
            << p.name << ": the page names another release";
    }
}
