// The name rules of the update archive: the wildcard that picks the wanted
// files, the flat name an entry lands under, and the names that may be created.
#include "update/ArchiveNames.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Wildcard, PatternsOfTheExtractor) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        {"*.*", "readme.txt", true},    {"*.*", "VelmoraUpdate", true}, // no dot: still every name
        {"*.*", ".hidden", true},       {"*.*", "a.b.c", true},
        {"*.txt", "A.TXT", true},       {"*.txt", "a.txt.bak", false},
        {"*.txt", "txt", false},        {"a?c", "abc", true},
        {"a?c", "ac", false},           {"x.*", "x", true},
        {"x.*", "xy", false},           {"*", "", true},
        {"*.exe", "velmora.exe", true}, {"v*e", "velmora.exe", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchesWildcard(c.pattern, c.name), c.match) << c.pattern << " / " << c.name;
}

TEST(FlatNames, LastPartAndSafety) {
    EXPECT_EQ(FlatName("a/b/c.txt"), "c.txt");
    EXPECT_EQ(FlatName("a\\b\\c.txt"), "c.txt");
    EXPECT_EQ(FlatName("a\\b/c"), "c");
    EXPECT_EQ(FlatName("../../etc/passwd"), "passwd");
    EXPECT_EQ(FlatName("dir/"), "");
    for (const char* bad : {"", ".", "..", "a\x01", "tab\tname", "line\nbreak", "del\x7f"})
        EXPECT_FALSE(IsSafeFlatName(bad)) << bad;
    EXPECT_FALSE(IsSafeFlatName(std::string("a\0b", 3)));
    for (const char* good : {"VelmoraUpdate", "readme.txt", "...", ".profile", "软件.txt"})
        EXPECT_TRUE(IsSafeFlatName(good)) << good;
}

} // namespace
