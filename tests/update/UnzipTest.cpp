// Flat extraction: placement and attributes, the overwrite question, and the
// hostile archives of the corpus (the name rules: ArchiveNamesTest.cpp).
#include "update/Unzip.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <string>
#include <vector>

#include "tests/update/UpdateTestUtil.h"

namespace {

const fs::path CorpusDir = VELMORA_ARCHIVE_CORPUS;

class Extract : public ::testing::Test {
protected:
    ScratchDir dir, folder;
    fs::path archive = dir.path() / "release.zip";

    // The umask the tests' modes are read with, whatever the caller's is.
    mode_t callerUmask = ::umask(022);
    void TearDown() override { ::umask(callerUmask); }

    void ExpectNoPartialFiles() {
        for (const std::string& name : Listing(folder.path()))
            EXPECT_EQ(name.find(".velmora-unzip-"), std::string::npos) << name;
    }
};

TEST_F(Extract, EveryFileLandsFlatWithItsAttributes) {
    WriteZip(archive, {{"VelmoraUpdate", "#!/bin/sh\n", 0100755},
                       {"readme.txt", "read me", 0100644},
                       {"nested/", "", 040755},
                       {"nested/deep/data.bin", std::string("\0\1\2", 3), 0100600},
                       {"win\\style.ini", "[a]", 0100644}});
    const UnzipResult r = ExtractFlat(archive.string(), folder.str(), {});
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.written, (std::vector<std::string>{"VelmoraUpdate", "readme.txt", "data.bin", "style.ini"}));
    EXPECT_EQ(Listing(folder.path()),
              (std::vector<std::string>{"VelmoraUpdate", "data.bin", "readme.txt", "style.ini"}));
    EXPECT_EQ(ReadAll(folder.path() / "data.bin"), std::string("\0\1\2", 3));
    struct stat st;
    ASSERT_EQ(::stat((folder.path() / "VelmoraUpdate").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);
}

// Only the owner's stored bits count: group and others get their read and
// execute bits, the umask applies, and nobody but the owner may ever write.
TEST_F(Extract, ModesComeFromTheOwnersBitsAndTheUmask) {
    struct Case {
        const char* name;
        mode_t umask;
        unsigned stored;
        unsigned placed;
    } cases[] = {
        {"a program", 022, 0100755, 0755},
        {"a world-writable entry", 022, 0100777, 0755},
        {"writable by its group", 022, 0100775, 0755},
        {"a data file", 022, 0100666, 0644},
        {"private to its owner", 022, 0100600, 0644},
        {"read-only", 022, 0100500, 0555},
        {"set-id and sticky", 022, 0107755, 0755},
        {"no owner bits: the default", 022, 0100077, 0644},
        {"a strict umask", 077, 0100777, 0700},
        {"a group umask", 027, 0100755, 0750},
        {"a umask that lets the group write", 002, 0100777, 0755},
        {"no umask", 0, 0100666, 0644},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir out;
        WriteZip(archive, {{"file", "x", c.stored}});
        ::umask(c.umask);
        const UnzipResult r = ExtractFlat(archive.string(), out.str(), {});
        ::umask(022);
        ASSERT_TRUE(r.ok) << r.error;
        struct stat st;
        ASSERT_EQ(::stat((out.path() / "file").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.placed) << std::oct << (st.st_mode & 07777);
    }
}

TEST_F(Extract, TheOverwriteQuestionDecidesPerFile) {
    WriteZip(
        archive,
        {{"keep.txt", "new keep", 0100644}, {"swap.txt", "new swap", 0100644}, {"fresh", "new", 0100644}});
    WriteAll(folder.path() / "keep.txt", "old keep");
    WriteAll(folder.path() / "swap.txt", "old swap");
    std::vector<std::string> asked;
    UnzipOptions options;
    options.askReplace = [&](const std::string& path) {
        asked.push_back(path);
        return fs::path(path).filename() == "swap.txt";
    };
    const UnzipResult r = ExtractFlat(archive.string(), folder.str(), options);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(asked, (std::vector<std::string>{(folder.path() / "keep.txt").string(),
                                               (folder.path() / "swap.txt").string()}));
    EXPECT_EQ(ReadAll(folder.path() / "keep.txt"), "old keep");
    EXPECT_EQ(ReadAll(folder.path() / "swap.txt"), "new swap");
    EXPECT_EQ(ReadAll(folder.path() / "fresh"), "new");
    EXPECT_EQ(r.filesKept, 1);
    EXPECT_EQ(r.written, (std::vector<std::string>{"swap.txt", "fresh"}));
}

TEST_F(Extract, ReplacingALinkReplacesTheLinkNotItsTarget) {
    ScratchDir outside;
    WriteAll(outside.path() / "target", "outside");
    fs::create_symlink(outside.path() / "target", folder.path() / "tool");
    WriteZip(archive, {{"tool", "inside", 0100755}});
    UnzipOptions options;
    options.askReplace = [](const std::string&) { return true; };
    ASSERT_TRUE(ExtractFlat(archive.string(), folder.str(), options).ok);
    EXPECT_EQ(ReadAll(outside.path() / "target"), "outside");
    EXPECT_FALSE(fs::is_symlink(folder.path() / "tool"));
    EXPECT_EQ(ReadAll(folder.path() / "tool"), "inside");
}

TEST_F(Extract, CancellationStopsBeforeTheNextFile) {
    WriteZip(archive, {{"a", "1", 0100644}, {"b", "2", 0100644}});
    std::atomic<bool> cancel{false};
    UnzipOptions options;
    options.cancel = &cancel;
    WriteAll(folder.path() / "a", "old");
    options.askReplace = [&](const std::string&) {
        cancel = true; // the window closes while the question is open
        return false;
    };
    EXPECT_FALSE(ExtractFlat(archive.string(), folder.str(), options).ok);
    EXPECT_FALSE(fs::exists(folder.path() / "b"));
    ExpectNoPartialFiles();
}

TEST_F(Extract, AMissingFolderFails) {
    WriteZip(archive, {{"a", "1", 0100644}});
    EXPECT_FALSE(ExtractFlat(archive.string(), (folder.path() / "missing").string(), {}).ok);
}

// Each hostile or damaged archive is refused; what it says it holds never
// escapes the folder, and no partial file stays behind.
TEST_F(Extract, HostileArchivesAreRefused) {
    struct Case {
        const char* file;
        bool goodPlaced; // "good.txt" comes first: placed before the fault is met
    } cases[] = {
        {"dotdot.zip", false},       {"dot.zip", false},        {"empty-flat-name.zip", false},
        {"control-char.zip", false}, {"line-break.zip", false}, {"nul-name.zip", false},
        {"symlink.zip", false},      {"device.zip", false},     {"many-entries.zip", false},
        {"bomb.zip", true},          {"lying-size.zip", true},  {"damaged.zip", true},
        {"not-a-zip.zip", false},    {"truncated.zip", false},  {"duplicate.zip", false},
    };
    UnzipOptions options;
    options.limits.maxEntries = 8;
    options.limits.maxEntryBytes = 1 << 20;
    options.limits.maxTotalBytes = 4 << 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ScratchDir out;
        const UnzipResult r = ExtractFlat((CorpusDir / c.file).string(), out.str(), options);
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.error.empty());
        const std::vector<std::string> expected =
            c.goodPlaced ? std::vector<std::string>{"good.txt"} : std::vector<std::string>{};
        EXPECT_EQ(Listing(out.path()), expected);
    }
}

// Traversal and absolute names of the corpus: once stored folders are dropped
// every file lands inside the folder.
TEST_F(Extract, NamesThatLookHostileLandInsideTheFolder) {
    struct Case {
        const char* file;
        std::vector<std::string> placed;
    } cases[] = {
        {"traversal.zip", {"escaped.txt", "good.txt"}},
        {"absolute.zip", {"abs.txt", "win.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ScratchDir parent;
        const fs::path out = parent.path() / "program";
        fs::create_directory(out);
        EXPECT_TRUE(ExtractFlat((CorpusDir / c.file).string(), out.string(), {}).ok);
        EXPECT_EQ(Listing(out), c.placed);
        EXPECT_EQ(Listing(parent.path()), std::vector<std::string>{"program"});
    }
}

TEST_F(Extract, TotalBytesAreCappedAcrossEntries) {
    const std::string block(600 * 1024, 'x');
    WriteZip(archive, {{"a", block, 0100644}, {"b", block, 0100644}});
    UnzipOptions options;
    options.limits.maxEntryBytes = 1 << 20;
    options.limits.maxTotalBytes = 1 << 20;
    EXPECT_FALSE(ExtractFlat(archive.string(), folder.str(), options).ok);
    EXPECT_EQ(Listing(folder.path()), std::vector<std::string>{"a"});
}

} // namespace
