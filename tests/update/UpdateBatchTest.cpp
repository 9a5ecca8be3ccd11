// The batch file that removes the old program on Windows once it has ended:
// its text, and writing it over whatever was there.
#include "update/Cleanup.h"
#include "update/TempFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(UpdateBatch, FiveLinesWithCrLf) {
    EXPECT_EQ(UpdateBatchText("Velmora.exe"), "@echo off\r\n"
                                              ":loop\r\n"
                                              "del \"Velmora.exe\"\r\n"
                                              "if exist \"Velmora.exe\" goto loop\r\n"
                                              "del update.bat\r\n");
    const TPrivateFolder dir(fs::temp_directory_path().string(), "velmora-batch-");
    ASSERT_FALSE(dir.Path().empty());
    const std::string bat = dir.Path() + "update.bat";
    std::ofstream(bat, std::ios::binary) << "older and longer content that must go entirely";
    ASSERT_TRUE(WriteUpdateBatch(bat, "a b.exe"));
    EXPECT_EQ(ReadFile(bat), UpdateBatchText("a b.exe"));
    EXPECT_FALSE(WriteUpdateBatch(dir.Path() + "missing/update.bat", "x.exe"));
}

} // namespace
