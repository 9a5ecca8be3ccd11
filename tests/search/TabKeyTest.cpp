/*
 * Checks TabKey against fixed 32-character hex digests, as the test name says an MD5 of the GBK
 * text of its nine values. It also checks that the values are joined with no separator and that
 * each of the nine arguments changes the key. Last, it checks how Utf8ToGbkOrGb18030 maps UTF-8 to
 * code page 936 bytes, falls back to GB18030 four-byte forms, and replaces bytes that are not
 * UTF-8.
 */
#include "search/TabKey.h"
#include "service/Text.h"

#include <gtest/gtest.h>

namespace {

TEST(TabKey, IsMd5OfTheGbkTextOfTheNineValues) {
    // The conditions of the first search after start-up.
    EXPECT_EQ(TabKey("", "所有类目", "0", "999999999", 0, 4, 19, 0, false),
              "8cd56c650f8c9076f85e815efb9180a6");
    EXPECT_EQ(TabKey("abc", "女装", "100", "500", 0, 4, 19, 0, false), "0f0cda432eca57ef301d9c05a6542d31");
    // A character outside GBK is taken in GB18030.
    EXPECT_EQ(TabKey("裙𠀀", "", "0", "1", 0, 0, 0, 0, false), "c2554922baecb8b1d3f12d40c7b5370d");
}

TEST(TabKey, JoinsTheValuesWithoutSeparators) {
    // End credit 1 + region 10 reads the same as end credit 11 + region 0.
    EXPECT_EQ(TabKey("x", "所有类目", "0", "9", 0, 0, 1, 10, false),
              TabKey("x", "所有类目", "0", "9", 0, 0, 11, 0, false));
    // Moving a character from the first value to the second gives the same key, so where one value
    // ends and the next begins is not part of the hashed text.
    EXPECT_EQ(TabKey("ab", "c", "0", "9", 0, 4, 19, 0, false),
              TabKey("a", "bc", "0", "9", 0, 4, 19, 0, false));
}

// Each check below changes exactly one of the nine arguments of base, including the trailing bool,
// and expects a different key.
TEST(TabKey, EveryValueCounts) {
    const std::string base = TabKey("abc", "女装", "0", "9", 0, 4, 19, 0, false);
    EXPECT_NE(TabKey("ABC", "女装", "0", "9", 0, 4, 19, 0, false), base);
    EXPECT_NE(TabKey("abc", "男装", "0", "9", 0, 4, 19, 0, false), base);
    EXPECT_NE(TabKey("abc", "女装", "1", "9", 0, 4, 19, 0, false), base);
    EXPECT_NE(TabKey("abc", "女装", "0", "8", 0, 4, 19, 0, false), base);
    EXPECT_NE(TabKey("abc", "女装", "0", "9", 1, 4, 19, 0, false), base);
    EXPECT_NE(TabKey("abc", "女装", "0", "9", 0, 3, 19, 0, false), base);
    EXPECT_NE(TabKey("abc", "女装", "0", "9", 0, 4, 18, 0, false), base);
    EXPECT_NE(TabKey("abc", "女装", "0", "9", 0, 4, 19, 2, false), base);
    EXPECT_NE(TabKey("abc", "女装", "0", "9", 0, 4, 19, 0, true), base);
    EXPECT_EQ(base.size(), 32u);
}

TEST(Utf8ToGbkOrGb18030, UsesTheWindowsCodePage) {
    EXPECT_EQ(Utf8ToGbkOrGb18030("a裙"), "a\xC8\xB9");
    EXPECT_EQ(Utf8ToGbkOrGb18030("€"), "\x80");              // code page 936's euro sign
    EXPECT_EQ(Utf8ToGbkOrGb18030("𠀀"), "\x95\x32\x82\x36"); // GB18030 four-byte form
    // Each byte that cannot start or finish a UTF-8 sequence becomes a single '?', and the valid
    // characters around it pass through unchanged.
    EXPECT_EQ(Utf8ToGbkOrGb18030("a\xFF"
                                 "b\xE8"),
              "a?b?"); // not UTF-8
}

} // namespace
