// Conversions between UTF-8 and the Chinese code pages, UTF-8 validation and
// the markup escape.
#include "service/Text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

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
// the bytes that follow it. The expected bytes are iconv's, and the Windows
// build (code page 936 underneath) must give the very same: the rows cover
// where the two differ unless normalised (the euro sign, the private use
// area, the language tags iconv's GBK passes over, the forms GB18030 writes
// otherwise than code page 936, the four-byte forms).
TEST(FromUtf8, EachConversionStatesItsFallback) {
    const struct {
        const char* name;
        std::string utf8;
        std::string gbk, windows, gb18030;
    } cases[] = {
        {"GBK character", "a裙", "a\xC8\xB9", "a\xC8\xB9", "a\xC8\xB9"},
        {"euro sign of code page 936", "€", "\x80", "\x80", "\xA2\xE3"},
        {"outside GBK", "𠀀", "?", "\x95\x32\x82\x36", "\x95\x32\x82\x36"},
        {"symbol in GBK", "·", "\xA1\xA4", "\xA1\xA4", "\xA1\xA4"},
        {"four-byte form below U+10000", "å", "?", "\x81\x30\x8A\x32", "\x81\x30\x8A\x32"},
        {"private use, a GB18030 pair", "\uE000", "?", "\xAA\xA1", "\xAA\xA1"},
        {"private use, GB18030 in four bytes", "\uE815", "?", "\x83\x36\xC9\x34", "\x83\x36\xC9\x34"},
        {"radical GB18030 alone writes as a pair", "\u2E81", "?", "\xFE\x50", "\xFE\x50"},
        {"last code point below U+10000", "\uFFFF", "?", "\x84\x31\xA4\x39", "\x84\x31\xA4\x39"},
        {"language tag", "a\U000E0041b", "ab", "ab",
         "a\xD3\x36\x9C\x33"
         "b"},
        {"last code point", "\U0010FFFF", "?", "\xE3\x32\x9A\x35", "\xE3\x32\x9A\x35"},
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

// Decoding, with iconv's answers as the expected ones on every system: what
// each codec reads, and the bytes it refuses (nullopt).
TEST(ToUtf8, DecodesByCodecAndRefusesInvalidBytes) {
    const struct {
        const char* codec;
        std::string bytes;
        std::optional<std::string> utf8;
    } cases[] = {
        {"GBK", "a\xC8\xB9", "a裙"},
        {"GB18030", "\x95\x32\x82\x36", "𠀀"},
        {"GBK", "a\xC8", std::nullopt}, // truncated double byte
        {"GBK", "\xFF\xFF", std::nullopt},
        {"GBK", "\x81\x30", std::nullopt}, // a four-byte start is no GBK pair
        {"GBK", "\xA1\x7F", std::nullopt},
        {"GBK", "\x80", "€"},
        {"GB18030", "\x80", std::nullopt},
        {"GBK", "\xAA\xA1", std::nullopt}, // user-defined area: private use
        {"GB18030", "\xAA\xA1", "\uE000"},
        {"GBK", "\xFE\x50", std::nullopt},
        {"GB18030", "\xFE\x50", "\u2E81"},
        {"GB18030", "\xFE\x51", "\U00020087"}, // read, though written in four bytes
        {"GB18030", "\xA8\xBC", "\u1E3F"},
        {"GB18030", "\x81\x30\x81\x30", "\u0080"},
        {"GB18030", "\x84\x31\xA4\x39", "\uFFFF"},
        {"GB18030", "\x84\x31\xA5\x30", std::nullopt}, // past the last form below U+10000
        {"GB18030", "\xE3\x32\x9A\x35", "\U0010FFFF"},
        {"GB18030", "\xE3\x32\x9A\x36", std::nullopt},
        {"GB18030", "\x81\x30\x81", std::nullopt}, // truncated four bytes
        {"UTF-16LE", std::string("a\0\x3D\xD8\x00\xDE", 6), "a😀"},
        {"UTF-16BE", std::string("\0a\xD8\x3D\xDE\x00", 6), "a😀"},
        {"UTF-16LE", std::string("a\0\x00\xDE", 4), std::nullopt}, // low surrogate alone
        {"UTF-16LE", std::string("a\0\x3D\xD8", 4), std::nullopt}, // high surrogate at the end
        {"UCS-4BE", std::string("\0\x01\xF6\x00", 4), "😀"},
        {"UCS-4LE", std::string("\0\xD8\0\0", 4), std::nullopt}, // a surrogate's number
        {"UCS-4LE", std::string("a\0\0", 3), std::nullopt},      // truncated
        {"NO-SUCH-CODEC", "a", std::nullopt},
    };
    for (const auto& c : cases) {
        std::string out;
        const bool ok = DecodeToUtf8(c.codec, c.bytes, out);
        EXPECT_EQ(ok, c.utf8.has_value()) << c.codec << " " << testing::PrintToString(c.bytes);
        if (ok && c.utf8) {
            EXPECT_EQ(out, *c.utf8) << c.codec << " " << testing::PrintToString(c.bytes);
        }
    }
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
