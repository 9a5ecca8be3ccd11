// The title sanitiser and the escaping of values. Oracle for SanitizeMarkup:
// read back as a browser tokenises it, the output holds only the allowed inline
// tags, no attribute but class, no script, handler or address, and every tag
// it opens it closes, in order. EscapeMarkup output holds no markup character;
// SafeUrl output is empty, or an http(s) or scheme-relative ("//host/...")
// address with no quote, blank or markup character.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "HtmlScan.h"
#include "pages/HtmlSafe.h"

namespace {

[[noreturn]] void Fail(const char* what, const std::string& out) {
    std::fprintf(stderr, "%s in: %s\n", what, out.c_str());
    std::abort();
}

bool Allowed(const std::string& name) {
    for (const char* t : {"span", "b", "strong", "em", "i", "font"})
        if (name == t) return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view in(reinterpret_cast<const char*>(data), size);

    const std::string out = SanitizeMarkup(in);
    if (out.size() > 4 * MaxMarkupBytes + 64) Fail("output out of proportion", out);
    std::vector<std::string> open;
    for (const htmlscan::Tag& t : htmlscan::ScanTags(out)) {
        if (!Allowed(t.name)) Fail("tag outside the allowed set", out);
        for (const auto& [n, v] : t.attrs)
            if (n != "class") Fail("attribute other than class", out);
        if (t.closing) {
            if (open.empty() || open.back() != t.name) Fail("closing tag out of order", out);
            open.pop_back();
        } else {
            open.push_back(t.name);
        }
    }
    if (!open.empty()) Fail("tag left open", out);
    const std::string lower = htmlscan::ToLower(out);
    for (const char* bad : {"<script", "<!--", "<style", "<iframe"})
        if (lower.find(bad) != std::string::npos) Fail(bad, out);

    const std::string escaped = EscapeMarkup(in);
    if (escaped.find_first_of("<>\"'") != std::string::npos) Fail("markup character escaped badly", escaped);

    const std::string url = SafeUrl(in);
    const std::string u = htmlscan::ToLower(url);
    const bool schemeRelative = u.size() > 2 && u.rfind("//", 0) == 0 && u[2] != '/' && u[2] != '\\';
    if (!url.empty() && ((u.rfind("http://", 0) != 0 && u.rfind("https://", 0) != 0 && !schemeRelative) ||
                         url.find_first_of("\"'<> ") != std::string::npos))
        Fail("unsafe address let through", url);
    return 0;
}
