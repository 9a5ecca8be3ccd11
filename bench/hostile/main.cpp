// Bytes per second of SanitizeMarkup and of reading an answer (TFetcher's
// ParseAnswer) on the worst input patterns known, at growing sizes. A linear
// cost keeps the rate about level as the size grows; a series stops once one
// run takes longer than a few seconds. Each point gives two figures,
//   hostile.<sanitize|answer>.<pattern>.<size>kib.input   bytes read
//   hostile.<sanitize|answer>.<pattern>.<size>kib.rate    MB/s
// where <size> is the size asked for in KiB.
#include "bench/support/Figure.h"
#include "pages/HtmlSafe.h"
#include "service/Taobao_Items.h"
#include "service/Taobaoke_Items.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::string Repeat(const std::string& piece, size_t bytes) {
    std::string s;
    s.reserve(bytes + piece.size());
    while (s.size() < bytes)
        s += piece;
    return s;
}

struct Pattern {
    const char* name;
    const char* key;                         // in the figures' names
    std::function<std::string(size_t)> make; // input of about the given size
};

// The figures of one point of a series.
void PointFigures(const char* section, const Pattern& p, size_t size, size_t bytes, double seconds) {
    const std::string point =
        std::string("hostile.") + section + "." + p.key + "." + std::to_string(size >> 10) + "kib";
    bench::Figure(point + ".input", static_cast<double>(bytes), "B", 0);
    bench::Figure(point + ".rate", static_cast<double>(bytes) / seconds / 1e6, "MB/s");
}

// Title patterns: each once cost a scan or copy of the rest of the title per
// piece.
std::vector<Pattern> TitlePatterns() {
    return {
        {"open b then unmatched </i>", "open_b_unmatched_close_i",
         [](size_t n) { return Repeat("<b>", n / 2) + Repeat("</i>", n / 2); }},
        {"dropped element with content", "dropped_element",
         [](size_t n) { return Repeat("<script></script>", n); }},
        {"unterminated tag", "unterminated_tag", [](size_t n) { return Repeat("<a x", n); }},
        {"unterminated name", "unterminated_name", [](size_t n) { return Repeat("<a", n); }},
        {"unclosed quote", "unclosed_quote", [](size_t n) { return Repeat("<a x=\"", n); }},
        {"plain highlight title", "plain_highlight_title",
         [](size_t n) { return Repeat("新款<span class=H>连衣裙</span>夏 ", n); }},
    };
}

std::string Answer(const std::string& rootAttrs, const std::string& title, int items) {
    std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rsp" + rootAttrs +
                    "><total_results>1</total_results><taobaoke_items>";
    for (int i = 0; i < items; ++i)
        x += "<taobaoke_item><nick>n</nick><title>" + title + "</title></taobaoke_item>";
    return x + "</taobaoke_items></rsp>";
}

std::string Escaped(const std::string& s) {
    std::string out;
    for (char c : s)
        out += c == '<' ? std::string("&lt;") : c == '>' ? std::string("&gt;") : std::string(1, c);
    return out;
}

std::vector<Pattern> AnswerPatterns() {
    return {
        {"root with many attributes", "root_many_attributes",
         [](size_t n) {
             std::string attrs;
             for (size_t i = 0; attrs.size() < n; ++i)
                 attrs += " a" + std::to_string(i) + "=\"\"";
             return Answer(attrs, "t", 1);
         }},
        {"40 long escaped titles (b then </i>)", "long_escaped_titles",
         [](size_t n) {
             const size_t per = n / 40;
             return Answer("", Escaped(Repeat("<b>", per / 2 / 4) + Repeat("</i>", per / 2 / 4)), 40);
         }},
        {"many items", "many_items", [](size_t n) { return Answer("", "t", static_cast<int>(n / 61)); }},
    };
}

double Seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

} // namespace

int main(int argc, char** argv) {
    // "titles" or "answers" runs one half only.
    const std::string only = argc > 1 ? argv[1] : "";
    // Up to the title cap the sanitiser reads everything; beyond it, the cap.
    const std::vector<size_t> sizes = {2 << 10, 8 << 10, 16 << 10, 64 << 10, 256 << 10, 1 << 20, 4 << 20};
    constexpr double StopAfterSeconds = 5;

    std::printf("SanitizeMarkup (input bytes per second)\n");
    for (const Pattern& p : only == "answers" ? std::vector<Pattern>{} : TitlePatterns()) {
        for (size_t size : sizes) {
            const std::string in = p.make(size);
            const auto t0 = Clock::now();
            const std::string out = SanitizeMarkup(in);
            const double s = Seconds(t0, Clock::now());
            std::printf("  %-32s %8zu B  %9.3f ms  %10.1f MB/s  (out %zu B)\n", p.name, in.size(), s * 1e3,
                        in.size() / s / 1e6, out.size());
            PointFigures("sanitize", p, size, in.size(), s);
            if (s > StopAfterSeconds) break;
        }
    }

    std::printf("Answer reading, search component (body bytes per second)\n");
    auto items = std::make_unique<TTaobaoke_Items>();
    for (const Pattern& p : only == "titles" ? std::vector<Pattern>{} : AnswerPatterns()) {
        for (size_t size : sizes) {
            // No answer larger than the cap is ever read.
            const std::string body = p.make(std::min(size, TTaobaoke_Items::MaxAnswerBytes - 1024));
            // The best of a few readings: the first pays for the pages the
            // heap grows into, which says nothing about the reading itself.
            double s = 1e9;
            bool ok = false;
            for (int run = 0; run < 3 && s < StopAfterSeconds * 1e9; ++run) {
                const ATbk_Items_Info* rows = nullptr;
                const auto t0 = Clock::now();
                ok = items->ParseAnswer(Tbk_Items_Info{}, body, rows);
                s = std::min(s, Seconds(t0, Clock::now()));
                if (s > StopAfterSeconds) break;
            }
            std::printf("  %-38s %8zu B  %9.3f ms  %10.1f MB/s  (%s)\n", p.name, body.size(), s * 1e3,
                        body.size() / s / 1e6, ok ? "read" : "refused");
            PointFigures("answer", p, size, body.size(), s);
            if (s > StopAfterSeconds) break;
        }
    }
    return 0;
}
