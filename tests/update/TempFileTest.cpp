// Files and folders under fresh names: nothing that exists is written or
// replaced, and a private folder goes with everything in it.
#include "update/TempFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <system_error>

#include "platform/Process.h"

namespace {

namespace fs = std::filesystem;

TEST(TempFile, FreshFilesNeverReplaceWhatExists) {
    const TPrivateFolder dir(fs::temp_directory_path().string(), "velmora-temp-");
    ASSERT_FALSE(dir.Path().empty());
    const std::string prefix = dir.Path() + "part-";
    // Someone else's files under the first names this process would pick.
    std::set<std::string> theirs;
    for (int k = 0; k < 5; ++k) {
        const std::string path =
            prefix + std::to_string(CurrentProcessId()) + "-" + std::to_string(k) + ".tmp";
        std::ofstream(path, std::ios::binary) << "theirs";
        theirs.insert(path);
    }
    std::set<std::string> mine;
    for (int i = 0; i < 3; ++i) {
        std::string path;
        std::FILE* f = CreateFreshFile(prefix, ".tmp", path);
        ASSERT_NE(f, nullptr) << path;
        EXPECT_GE(std::fputs("mine", f), 0);
        EXPECT_EQ(std::fclose(f), 0);
        EXPECT_EQ(path.rfind(prefix, 0), 0u) << path;
        EXPECT_EQ(path.substr(path.size() - 4), ".tmp") << path;
        EXPECT_EQ(theirs.count(path), 0u) << path;
        mine.insert(path);
    }
    EXPECT_EQ(mine.size(), 3u) << "each call makes a name of its own";
    for (const std::string& path : mine)
        EXPECT_EQ(fs::file_size(path), 4u) << path;
    for (const std::string& path : theirs)
        EXPECT_EQ(fs::file_size(path), 6u) << path << " was written";
}

TEST(TempFile, PrivateFolderGoesWithItsContents) {
    std::string path;
    {
        const TPrivateFolder a(fs::temp_directory_path().string(), "velmora-temp-");
        const TPrivateFolder b(fs::temp_directory_path().string(), "velmora-temp-");
        ASSERT_FALSE(a.Path().empty());
        ASSERT_NE(a.Path(), b.Path());
        path = a.Path();
        EXPECT_TRUE(path.back() == '/' || path.back() == '\\') << path;
        EXPECT_TRUE(fs::is_directory(path)) << path;
        fs::create_directory(path + "inner");
        std::ofstream(path + "inner/file.txt") << "content";
    }
    std::error_code ec;
    EXPECT_FALSE(fs::exists(fs::path(path.substr(0, path.size() - 1)), ec)) << path;
}

TEST(TempFile, NoFolderUnderAMissingParent) {
    const TPrivateFolder dir(fs::temp_directory_path().string(), "velmora-temp-");
    ASSERT_FALSE(dir.Path().empty());
    const TPrivateFolder inner(dir.Path() + "missing", "x-");
    EXPECT_TRUE(inner.Path().empty());
    std::string path;
    EXPECT_EQ(CreateFreshFile(dir.Path() + "missing/part-", "", path), nullptr);
}

} // namespace
