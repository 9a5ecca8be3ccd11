// Conversions between UTF-8 and the Chinese code pages, UTF-8 validation and
// the markup escape.
#include "service/Text.h"

#include <gtest/gtest.h>

namespace {

TEST(Utf8Validation, AcceptsWellFormedAndRefusesTheRest) {
    const struct {
        const char* name;
        std::string text;
        bool valid;
    } cases[] = {
        {"ASCII", "plain", true},
        {"Chinese", "女装", true},
        {"four-byte", "\xF0\xA0\x80\x80", true},
        {"empty", "", true},
        {"lone continuation", "a\x80", false},
        {"overlong slash", "\xC0\xAF", false},
        {"overlong three-byte", "\xE0\x80\xAF", false},
        {"surrogate", "\xED\xA0\x80", false},
        {"above U+10FFFF", "\xF4\x90\x80\x80", false},
        {"truncated", "\xE5\xA5", false},
        {"GBK bytes", "\xB9\xC8", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsValidUtf8(c.text), c.valid) << c.name;
}

// The three conversions from UTF-8 differ only in what they do with a
// character GBK lacks; broken UTF-8 becomes "?" in each, without swallowing
// the bytes that follow it.
TEST(FromUtf8, EachConversionStatesItsFallback) {
    const struct {
        const char* name;
        std::string utf8;
        std::string gbk, windows, gb18030;
    } cases[] = {
        {"GBK character", "a裙", "a\xC8\xB9", "a\xC8\xB9", "a\xC8\xB9"},
        {"euro sign of code page 936", "€", "\x80", "\x80", "\xA2\xE3"},
        {"outside GBK", "𠀀", "?", "\x95\x32\x82\x36", "\x95\x32\x82\x36"},
        {"not UTF-8",
         "a\xFF"
         "b\xE8",
         "a?b?", "a?b?", "a?b?"},
        {"bad continuation keeps what follows",
         "\xE4"
         "AB",
         "?AB", "?AB", "?AB"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf8ToGbk(c.utf8), c.gbk) << c.name;
        EXPECT_EQ(Utf8ToGbkOrGb18030(c.utf8), c.windows) << c.name;
        EXPECT_EQ(Utf8ToGb18030(c.utf8), c.gb18030) << c.name;
    }
}

TEST(ToUtf8, DecodesByCodecAndRefusesInvalidBytes) {
    std::string out;
    EXPECT_TRUE(DecodeToUtf8("GBK", "a\xC8\xB9", out));
    EXPECT_EQ(out, "a裙");
    EXPECT_TRUE(DecodeToUtf8("GB18030", "\x95\x32\x82\x36", out));
    EXPECT_EQ(out, "𠀀");
    EXPECT_FALSE(DecodeToUtf8("GBK", "a\xC8", out)) << "truncated double byte";
    EXPECT_FALSE(DecodeToUtf8("GBK", "\xFF\xFF", out));
    EXPECT_FALSE(DecodeToUtf8("NO-SUCH-CODEC", "a", out));
}

TEST(ToUtf8, LongInputGrowsTheBuffer) {
    std::string gbk;
    for (int i = 0; i < 5000; ++i)
        gbk += "\xC8\xB9";
    std::string out;
    ASSERT_TRUE(DecodeToUtf8("GBK", gbk, out));
    EXPECT_EQ(out.size(), 15000u);
    EXPECT_EQ(out.substr(0, 6), "裙裙");
}

TEST(EscapeMarkup, ReferencesAndControlCharacters) {
    EXPECT_EQ(EscapeMarkup(R"(a<b>&"c"'d')"), "a&lt;b&gt;&amp;&quot;c&quot;&#39;d&#39;");
    EXPECT_EQ(EscapeMarkup("江苏 plain"), "江苏 plain");
    EXPECT_EQ(EscapeMarkup(std::string("t\tl\nr\rz\x01\x1F\0", 10)), "t\tl\nr\rz???"); // NUL too
    EXPECT_EQ(EscapeMarkup(""), "");
}

} // namespace
