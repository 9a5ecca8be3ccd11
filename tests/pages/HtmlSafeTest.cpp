/*
 * Pins down the page helpers with tables of inputs and exact outputs. SafeUrl passes http, https
 * and // addresses with & and " escaped, and returns empty for anything else. SanitizeMarkup keeps
 * a few inline tags with their class, drops other tags (script and style with their content),
 * escapes stray text, closes what stays open and cuts long input at MaxMarkupBytes. CreditIconUrl
 * turns a credit score from 1 to 20 into an icon address under the configured base. Each row is
 * checked on its own, and nothing is shared between tests.
 */
#include "pages/HtmlSafe.h"

#include "VelmoraConfig.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One table row. name only labels a failure; out must match the result byte for byte.
struct Case {
    const char* name;
    std::string in;
    std::string out;
};

// The scheme check ignores case ("HTTPS" kept, "JaVaScRiPt" refused), and nothing may come before
// the scheme. A // address must go on with a host character, so "///", "//\\" and a bare "//" give
// "". A blank or newline anywhere refuses the whole address instead of being escaped.
TEST(SafeUrl, KeepsOnlyHttpHttpsAndSchemeRelative) {
    const Case cases[] = {
        {"http", "http://s.click.example/t?e=1&x=2", "http://s.click.example/t?e=1&amp;x=2"},
        {"https upper case scheme", "HTTPS://shop.example/", "HTTPS://shop.example/"},
        {"quote breaks out of attribute", R"(http://a/"onmouseover="x)",
         "http://a/&quot;onmouseover=&quot;x"},
        {"javascript", "javascript:alert(1)", ""},
        {"javascript mixed case", "JaVaScRiPt:alert(1)", ""},
        {"data", "data:text/html,<script>1</script>", ""},
        {"leading blank", " http://a/", ""},
        {"embedded newline", "http://a/\nb", ""},
        {"relative", "/item?id=1", ""},
        {"scheme only prefix", "http:/a", ""},
        {"empty", "", ""},
        {"scheme-relative picture", "//img.example/bao/p1.jpg", "//img.example/bao/p1.jpg"},
        {"scheme-relative link with query", "//s.click.example/t?e=1&x=2", "//s.click.example/t?e=1&amp;x=2"},
        {"scheme-relative with quote", R"(//a/"x)", "//a/&quot;x"},
        {"three slashes", "///img.example/p.jpg", ""},
        {"slash backslash", "//\\img.example/p.jpg", ""},
        {"only two slashes", "//", ""},
        {"scheme-relative with blank", "//a/ b", ""},
        {"ftp", "ftp://files.example/p.jpg", ""},
        {"file", "file:///etc/passwd", ""},
        {"vbscript", "vbscript:msgbox(1)", ""},
    };
    // EXPECT_EQ goes on after a mismatch, so every row runs, and c.name tells which one failed.
    for (const Case& c : cases)
        EXPECT_EQ(SafeUrl(c.in), c.out) << c.name;
}

// Open tags keep the case they were written in, but close tags come out lower-case. A tag whose
// attributes all stay is copied as written; once one is dropped the tag is rebuilt, so class=H
// becomes class="H". Close tags with no matching open tag are removed, so they cannot close the
// page's own elements. A close tag for an outer element first closes the ones inside it:
// "<b><i>x</b>y</i>" gives "<b><i>x</i></b>y", and the late </i> is dropped.
TEST(SanitizeMarkup, KeepsInlineFormattingAndDropsTheRest) {
    const Case cases[] = {
        {"highlight stays byte for byte", "新款<span class=H>连衣裙</span>夏",
         "新款<span class=H>连衣裙</span>夏"},
        {"allowed tags in any case", "<B>x</B><Strong>y</Strong><em>z</em><i>w</i><font class='h'>v</font>",
         "<B>x</b><Strong>y</strong><em>z</em><i>w</i><font class='h'>v</font>"},
        {"image with handler removed", "a<img src=x onerror=alert(1)>b", "ab"},
        {"script removed with its content", "a<script>alert(1)</script>b", "ab"},
        {"script in capitals, unclosed", "a<SCRIPT>alert(1)", "a"},
        {"style removed with its content", "a<style>*{display:none}</style>b", "ab"},
        {"handler on an allowed tag", "<span class=H onmouseover=\"alert(1)\">x</span>",
         "<span class=\"H\">x</span>"},
        {"style attribute on an allowed tag", "<b style=\"background:url(x)\">x</b>", "<b>x</b>"},
        {"font colour attribute", "<font color=red>x</font>", "<font>x</font>"},
        {"class value with quote trick", "<span class='a\" onclick=\"x'>y</span>",
         "<span class=\"a&quot; onclick=&quot;x\">y</span>"},
        {"quoted > inside a dropped tag", "<a href=\"x>y\" onclick=z>t</a>", "t"},
        {"link and iframe dropped", "<a href=\"javascript:x\">t</a><iframe src=x></iframe>", "t"},
        {"comment dropped", "a<!-- <script>x</script> -->b", "ab"},
        {"stray angle brackets", "a < b > c <3", "a &lt; b &gt; c &lt;3"},
        {"unterminated tag is text", "x <span class=H", "x &lt;span class=H"},
        {"entities kept, bare ampersand escaped", "A&amp;B &#39; &#x4e2d; & C&D",
         "A&amp;B &#39; &#x4e2d; &amp; C&amp;D"},
        {"unmatched close tags cannot close the page's own", "x</span></a></div>y", "xy"},
        {"open tags closed at the end", "<b>x<span class=H>y", "<b>x<span class=H>y</span></b>"},
        {"misnested tags closed in order", "<b><i>x</b>y</i>", "<b><i>x</i></b>y"},
        {"plain text unchanged", "夏季 T恤 100% \"棉\"", "夏季 T恤 100% \"棉\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SanitizeMarkup(c.in), c.out) << c.name;
}

// Patterns that once cost a rescan of the rest of the title per piece keep
// their output; a title longer than the cap is read up to a character boundary.
TEST(SanitizeMarkup, FloodPatternsAndLongTitles) {
    // Builds n copies of piece. Three copies are enough to show the pattern and keep the expected
    // strings readable.
    auto repeat = [](const std::string& piece, size_t n) {
        std::string s;
        for (size_t i = 0; i < n; ++i)
            s += piece;
        return s;
    };
    // In the second row, </i> first closes the three <b> opened inside it. An unterminated tag is
    // copied as text with its < escaped. An unclosed quote does not hide a later real tag: the <b>
    // is kept, then closed at the end.
    const Case cases[] = {
        {"opened then unmatched closings", repeat("<b>", 3) + repeat("</i>", 3), "<b><b><b></b></b></b>"},
        {"closing one deep in the stack", "<i>" + repeat("<b>", 3) + "</i>x",
         "<i><b><b><b></b></b></b></i>x"},
        {"dropped elements one after another", repeat("<script>x</script>", 3) + "y", "y"},
        {"dropped element closed in capitals", "<style>a</STYLE>b<style>c</Style>d", "bd"},
        {"unterminated tags", repeat("<a x", 3), "&lt;a x&lt;a x&lt;a x"},
        {"unterminated names", repeat("<a", 3), "&lt;a&lt;a&lt;a"},
        {"unclosed quotes", repeat("<a x=\"", 2), "&lt;a x=\"&lt;a x=\""},
        {"unclosed quote, then a real tag", "<a x=\"<b>y", "&lt;a x=\"<b>y</b>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SanitizeMarkup(c.in), c.out) << c.name;

    // Plain x's pass through unchanged, so only the cap shortens the input: 3 × MaxMarkupBytes
    // bytes come back as MaxMarkupBytes.
    EXPECT_EQ(SanitizeMarkup(std::string(3 * MaxMarkupBytes, 'x')), std::string(MaxMarkupBytes, 'x'));
    // Each piece appended here is a three-byte UTF-8 character, so a cut that respects character
    // boundaries gives a length that is a multiple of 3 and within 3 bytes of the cap. With a cap
    // of 1000, for example, the result is 999 bytes.
    std::string wide;
    while (wide.size() < 2 * MaxMarkupBytes)
        wide += "连";
    const std::string cut = SanitizeMarkup(wide);
    EXPECT_LE(cut.size(), MaxMarkupBytes);
    EXPECT_GT(cut.size(), MaxMarkupBytes - 3);
    EXPECT_EQ(cut.size() % 3, 0u) << "a character was cut in half";
    // The cap limits what is read, not what is written. "<b>" plus MaxMarkupBytes x's is read as
    // "<b>" plus MaxMarkupBytes − 3 x's, and then "</b>" is added. The output is therefore
    // MaxMarkupBytes + 4 bytes long, and its last eight bytes are "xxxx</b>".
    EXPECT_EQ(SanitizeMarkup("<b>" + std::string(MaxMarkupBytes, 'x')).substr(MaxMarkupBytes - 4),
              "xxxx</b>");
}

// Scores go in groups of five: 1 to 5 give b_red_1 to b_red_5, 6 starts s_blue_1, 15 gives s_cap_5
// and 20 gives s_crown_5. Only plain decimal text from 1 to 20 is accepted. A sign, a blank, a
// decimal point, a leading zero or a number too large for any integer type gives an empty string.
TEST(CreditIconUrl, MapsScoresAndRefusesOthers) {
    const std::string base = std::string(VELMORA_CREDIT_ICON_URL) + "/newrank/";
    EXPECT_EQ(CreditIconUrl("1"), base + "b_red_1.gif");
    EXPECT_EQ(CreditIconUrl("5"), base + "b_red_5.gif");
    EXPECT_EQ(CreditIconUrl("6"), base + "s_blue_1.gif");
    EXPECT_EQ(CreditIconUrl("15"), base + "s_cap_5.gif");
    EXPECT_EQ(CreditIconUrl("20"), base + "s_crown_5.gif");
    for (const char* bad : {"0", "21", "-1", "", "abc", "5.0", " 5", "005", "99999999999"})
        EXPECT_EQ(CreditIconUrl(bad), "") << bad;
}

} // namespace
