// Request helpers, signatures, time stamps, reference tables. None of it needs
// the network or an XML parser: the Windows lane runs these too.
#include "service/Request.h"
#include "service/Data.h"
#include "service/Md5.h"
#include "service/Text.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <iterator>
#include <optional>
#include <string>

#include "platform/LocalTime.h"

namespace {

TEST(Md5, Rfc1321SuiteAndPaddingBoundaries) {
    const struct {
        std::string input;
        const char* hex;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
        // Lengths around the 56-byte padding limit and the 64-byte block.
        {std::string(55, 'a'), "ef1772b6dff9a122358552954ad0df65"},
        {std::string(56, 'a'), "3b0c8ac703f828b04c6c197006d17218"},
        {std::string(63, 'a'), "b06521f39153d618550606be297466d5"},
        {std::string(64, 'a'), "014842d480b571495a4a0363793f7367"},
        {std::string(65, 'a'), "c743a45e0d2e6a95cb859adae0248435"},
        {"\xE6\xB1\x9F", "4e285c9f43efe3c5217acb108f3ccd8c"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input.size());
        EXPECT_EQ(DigestToHex(Md5Digest(c.input)), c.hex);
        EXPECT_EQ(Md5Hex(c.input), c.hex);
    }
}

TEST(Md5, DigestBytesInOrderAndHexHighNibbleFirst) {
    const Md5Hash d = Md5Digest("abc");
    EXPECT_EQ(d[0], 0x90);
    EXPECT_EQ(d[15], 0x72);
    Md5Hash x{};
    x[0] = 0x0f;
    x[15] = 0xa0;
    EXPECT_EQ(DigestToHex(x), "0f0000000000000000000000000000a0");
}

TEST(RequestText, PercentEncodeReverseAndQueryValue) {
    EXPECT_EQ(PercentEncode(""), "");
    EXPECT_EQ(PercentEncode("aZ0,"), "%61%5A%30%2C");
    EXPECT_EQ(PercentEncode("\xE5\x8C\x97"), "%E5%8C%97");
    EXPECT_EQ(PercentEncode(std::string("\0\xFF", 2)), "%00%FF");
    EXPECT_EQ(PercentEncode("江苏,浙江,上海"),
              "%E6%B1%9F%E8%8B%8F%2C%E6%B5%99%E6%B1%9F%2C%E4%B8%8A%E6%B5%B7");

    EXPECT_EQ(ReverseString("1285372800"), "0082735821");
    EXPECT_EQ(ReverseString("-1"), "1-");
    EXPECT_EQ(ReverseString(""), "");

    // Ordinary values go out byte for byte; characters that would alter the URL do not.
    EXPECT_EQ(QueryValue("123,456,"), "123,456,");
    EXPECT_EQ(QueryValue("price_asc-1.5~"), "price_asc-1.5~");
    EXPECT_EQ(QueryValue("1&cid=5#x y"), "1%26cid%3D5%23x%20y");
}

TEST(RequestText, ServerUrlsAndPaths) {
    EXPECT_STREQ(PublisherId, "mm_24680135_0_0");
    EXPECT_FALSE(ServerUrl.empty());
    EXPECT_NE(ServerUrl.back(), '/');
    EXPECT_NE(FallbackServerUrl.back(), '/');
    EXPECT_STREQ(TbkItemsPath, "/aobao/tbk_items.php");
    EXPECT_STREQ(TbItemcatsPath, "/aobao/tb_itemcats.php");
    EXPECT_STREQ(TbItemsPath, "/aobao/tb_items.php");
    EXPECT_STREQ(TbkItemsConvertPath, "/aobao/tbk_items_convert.php");
    EXPECT_STREQ(OkPath, "/aobao/III/ok.php");
}

// The signature of pid, stamp and inner string, checked against digests made
// elsewhere (Python's hashlib and codecs): the inner string is signed byte for
// byte as given, GBK bytes of a keyword included, never re-encoded.
TEST(Signing, SignatureOfPidStampAndInnerBytes) {
    const struct {
        const char* name;
        std::string inner, sign;
    } cases[] = {
        {"category list", "0", "c3d08ac019812e0a27845d11389d65ea"},
        {"ASCII keyword", "0price_ascabc1", "4f82ac5ba940e15aee7e9b2784489e33"},
        {"GBK keyword", "0price_asc" + Utf8ToGbk("女装") + "1", "3deb9c52a0ada81d6a2a580cedb15111"},
        {"UTF-8 keyword", "0price_asc女装1", "896c6d90d0a137dcd43339cdebf1fa47"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MakeSign(PublisherId, "1285372800", c.inner), c.sign) << c.name;
    EXPECT_EQ(Utf8ToGbk("女装"), "\xC5\xAE\xD7\xB0");
    EXPECT_EQ(Md5Hex(Utf8ToGbk("女装")), "5cff4341348ef68d751d14abf416d68f");
}

class StampTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* tz = std::getenv("TZ")) m_savedTz = tz;
    }
    void TearDown() override {
        SetStampClock(nullptr);
        SetTimeZoneVariable(m_savedTz);
    }
    // The instant at which the local clock reads the given time, plus ms.
    static std::chrono::system_clock::time_point LocalInstant(int y, int mo, int d, int h, int mi, int s,
                                                              int ms) {
        tm t{};
        t.tm_year = y - 1900;
        t.tm_mon = mo - 1;
        t.tm_mday = d;
        t.tm_hour = h;
        t.tm_min = mi;
        t.tm_sec = s;
        t.tm_isdst = -1;
        return std::chrono::system_clock::from_time_t(mktime(&t)) + std::chrono::milliseconds(ms);
    }
    std::optional<std::string> m_savedTz;
};

// Windows reads no instant before 1970, so there the readings at the start of
// 1970 in the zones east of UTC are left out; the rest must still be checked.
TEST_F(StampTest, LocalClockReadAsUtcPlus8UnderAnyZone) {
    const struct {
        int h, mi, s, ms;
        int y = 2010, mo = 9, d = 25;
        int32_t stamp;
    } readings[] = {
        {8, 0, 0, 0, 2010, 9, 25, 1285372800},
        {8, 0, 0, 999, 2010, 9, 25, 1285372800}, // milliseconds truncated
        {7, 59, 59, 500, 1970, 1, 1, 0},         // -0.5 s truncates toward zero
        {7, 59, 58, 500, 1970, 1, 1, -1},
    };
    const char* const zones[] = {"UTC0", "CST-8", "EST5EDT,M3.2.0,M11.1.0", "IST-5:30",
                                 "NZST-12NZDT,M9.5.0,M4.1.0/3"};
    size_t checked = 0;
    for (const char* tz : zones) {
        SetTimeZoneVariable(tz);
        for (const auto& r : readings) {
            SCOPED_TRACE(std::string(tz) + " " + std::to_string(r.stamp));
            const auto when = LocalInstant(r.y, r.mo, r.d, r.h, r.mi, r.s, r.ms);
            tm reading{};
            const auto second = std::chrono::floor<std::chrono::seconds>(when);
            if (!LocalReading(std::chrono::system_clock::to_time_t(second), reading)) continue;
            SetStampClock([when] { return when; });
            EXPECT_EQ(GetStamp(), r.stamp);
            ++checked;
        }
    }
    // Every reading of the two zones at or west of UTC, the 2010 ones of all.
    EXPECT_GE(checked, 2 * std::size(readings) + 2 * (std::size(zones) - 2));
}

TEST_F(StampTest, SystemClockUnderUtcPlus8IsUnixTime) {
    SetTimeZoneVariable("CST-8");
    // std::time reads a coarse clock that can lag a few milliseconds behind
    // the one GetStamp reads; bracket with the same clock.
    const auto unixNow = [] {
        return std::chrono::duration_cast<std::chrono::seconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    };
    const auto before = unixNow();
    const int32_t stamp = GetStamp();
    const auto after = unixNow();
    EXPECT_GE(stamp, static_cast<int32_t>(before));
    EXPECT_LE(stamp, static_cast<int32_t>(after));
}

TEST(Tables, SizesAndEntries) {
    EXPECT_EQ(SortKeys[0], "commissionVolume_desc");
    EXPECT_EQ(SortKeys[4], "commissionNum_desc");

    EXPECT_EQ(Areas[0], "");
    EXPECT_EQ(Areas[1], "江苏,浙江,上海");
    EXPECT_EQ(Areas[4],
              "美国,英国,法国,瑞士,澳洲,新西兰,加拿大,奥地利,韩国,日本,德国,意大利,西班牙,俄罗斯,泰国,"
              "印度,荷兰,新加坡,其它国家");
    EXPECT_EQ(Areas[5], "北京");
    EXPECT_EQ(Areas[62], "浙江");
    EXPECT_EQ(Areas[63], "");
    EXPECT_EQ(AreaCaptions[0], "所有地区");
    EXPECT_EQ(AreaCaptions[3], "港澳台");
    for (size_t i = 5; i < AreaCaptions.size(); ++i)
        EXPECT_EQ(AreaCaptions[i], Areas[i]) << i;

    for (size_t i = 0; i < CreditNames.size(); ++i) {
        static const char* const ranks[] = {"heart", "diamond", "crown", "goldencrown"};
        static const char* const icons[] = {"b_red_", "s_blue_", "s_cap_", "s_crown_"};
        const std::string n = std::to_string(i % 5 + 1);
        EXPECT_EQ(CreditNames[i], n + ranks[i / 5]);
        EXPECT_EQ(CreditIcons[i], icons[i / 5] + n + ".gif");
    }
    EXPECT_EQ(CreditNames[9], "5diamond");
}

TEST(Tables, CreditIconAndCategoryIconLookups) {
    const struct {
        const char* score;
        const char* icon;
    } scores[] = {{"1", "b_red_1.gif"},
                  {"20", "s_crown_5.gif"},
                  {"6", "s_blue_1.gif"},
                  {"0", ""},
                  {"21", ""},
                  {"", ""},
                  {"01", ""},
                  {"-1", ""},
                  {"1 ", ""},
                  {"abc", ""},
                  {"999999999999", ""}};
    for (const auto& s : scores)
        EXPECT_EQ(CreditIconForScore(s.score), s.icon) << s.score;

    EXPECT_EQ(TopCategoryIcon("女装/女士精品"), 1);
    EXPECT_EQ(TopCategoryIcon("乐器/吉他/钢琴/配件"), 65);
    EXPECT_EQ(TopCategoryIcon("手机"), 35);
    EXPECT_EQ(TopCategoryIcon("no such category"), 0);
}

} // namespace
