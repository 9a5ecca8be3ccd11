#include "pages/HtmlSafe.h"

#include "service/Data.h"

#include "VelmoraConfig.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

bool IsAsciiAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsAsciiAlnum(char c) {
    return IsAsciiAlpha(c) || IsAsciiDigit(c);
}
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string ToLower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), Lower);
    return out;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (Lower(text[i]) != prefix[i]) return false;
    return true;
}

constexpr std::array<std::string_view, 6> InlineTags = {"span", "b", "strong", "em", "i", "font"};
// Elements whose content is never shown as text either.
constexpr std::array<std::string_view, 8> DropWithContent = {"script",   "style", "iframe", "object",
                                                             "textarea", "title", "xmp",    "noscript"};

// Index of an inline tag in InlineTags; InlineTags.size() for any other.
size_t InlineIndex(std::string_view name) {
    return static_cast<size_t>(std::find(InlineTags.begin(), InlineTags.end(), name) - InlineTags.begin());
}
bool DropsContent(std::string_view name) {
    return std::find(DropWithContent.begin(), DropWithContent.end(), name) != DropWithContent.end();
}

// A class value kept as it is: letters, digits, '-', '_' and blanks.
bool IsPlainClass(std::string_view v) {
    return std::all_of(v.begin(), v.end(),
                       [](char c) { return IsAsciiAlnum(c) || c == '-' || c == '_' || c == ' '; });
}

struct Attribute {
    std::string name; // lower case
    std::string value;
};

struct Tag {
    bool closing = false;
    std::string name; // lower case
    std::vector<Attribute> attrs;
    size_t end = 0; // position just after '>'
};

// What ParseTag learns about the text in one sanitising pass, so that a '<'
// that starts no tag costs no rescan of the rest of the text: a failed tag
// scan always runs to the end, and without this every '<' of "<a x<a x..."
// would scan the whole rest of the title again.
struct ScanMemo {
    explicit ScanMemo(size_t size) : deadAttrStart(size + 1, false) {}
    // Positions where the attribute loop was entered and ran off the end.
    std::vector<bool> deadAttrStart;
    // The last tag name scanned: a name starting inside it ends where it ends.
    size_t nameStart = 0;
    size_t nameEnd = 0;
};

// Parses a tag starting at text[pos] == '<'. False when no tag starts there
// (the '<' is then plain text) or the tag is not closed.
bool ParseTag(std::string_view text, size_t pos, Tag& tag, ScanMemo& memo) {
    size_t i = pos + 1;
    if (i < text.size() && text[i] == '/') {
        tag.closing = true;
        ++i;
    }
    if (i >= text.size() || !IsAsciiAlpha(text[i])) return false;
    size_t nameStart = i;
    if (i > memo.nameStart && i < memo.nameEnd) {
        i = memo.nameEnd;
    } else {
        while (i < text.size() && !IsSpace(text[i]) && text[i] != '/' && text[i] != '>')
            ++i;
        memo.nameStart = nameStart;
        memo.nameEnd = i;
    }
    std::vector<size_t> visited; // attribute loop entries of this scan
    auto fail = [&] {
        for (size_t v : visited)
            memo.deadAttrStart[v] = true;
        return false;
    };
    while (i < text.size()) {
        if (memo.deadAttrStart[i]) return fail();
        visited.push_back(i);
        while (i < text.size() && (IsSpace(text[i]) || text[i] == '/'))
            ++i;
        if (i >= text.size()) return fail();
        if (text[i] == '>') {
            tag.end = i + 1;
            tag.name = ToLower(text.substr(nameStart, memo.nameEnd - nameStart));
            return true;
        }
        size_t an = i;
        while (i < text.size() && !IsSpace(text[i]) && text[i] != '/' && text[i] != '>' && text[i] != '=')
            ++i;
        Attribute attr;
        attr.name = ToLower(text.substr(an, i - an));
        if (attr.name.empty()) { // a lone '=': take it as part of a nameless attribute
            attr.name = "=";
            ++i;
        }
        while (i < text.size() && IsSpace(text[i]))
            ++i;
        if (i < text.size() && text[i] == '=') {
            ++i;
            while (i < text.size() && IsSpace(text[i]))
                ++i;
            if (i < text.size() && (text[i] == '"' || text[i] == '\'')) {
                char q = text[i++];
                size_t vs = i;
                while (i < text.size() && text[i] != q)
                    ++i;
                if (i >= text.size()) return fail();
                attr.value = std::string(text.substr(vs, i - vs));
                ++i;
            } else {
                size_t vs = i;
                while (i < text.size() && !IsSpace(text[i]) && text[i] != '>')
                    ++i;
                attr.value = std::string(text.substr(vs, i - vs));
            }
        }
        tag.attrs.push_back(std::move(attr));
    }
    return fail();
}

// Position of the first "</name" (name in any letter case) at or after from,
// npos when there is none.
size_t FindClosingNoCase(std::string_view text, size_t from, std::string_view name) {
    for (size_t p = text.find("</", from); p != std::string_view::npos; p = text.find("</", p + 2))
        if (StartsWithNoCase(text.substr(p + 2), name)) return p;
    return std::string_view::npos;
}

// Length of a character reference at text[pos] == '&' ("&amp;", "&#39;",
// "&#x27;"), 0 when there is none.
size_t EntityLength(std::string_view text, size_t pos) {
    size_t i = pos + 1;
    if (i < text.size() && text[i] == '#') {
        ++i;
        bool hex = i < text.size() && (text[i] == 'x' || text[i] == 'X');
        if (hex) ++i;
        size_t ds = i;
        while (i < text.size() &&
               (hex ? std::isxdigit(static_cast<unsigned char>(text[i])) : IsAsciiDigit(text[i])))
            ++i;
        if (i == ds || i - ds > 8) return 0;
    } else {
        size_t ns = i;
        while (i < text.size() && IsAsciiAlnum(text[i]))
            ++i;
        if (i == ns || i - ns > 32) return 0;
    }
    if (i >= text.size() || text[i] != ';') return 0;
    return i + 1 - pos;
}

} // namespace

std::string SafeUrl(std::string_view url) {
    // "//host/path" takes the scheme of the page, which is http.
    const bool schemeRelative = url.size() > 2 && url.substr(0, 2) == "//" && url[2] != '/' && url[2] != '\\';
    if (!schemeRelative && !StartsWithNoCase(url, "http://") && !StartsWithNoCase(url, "https://")) return {};
    // Control characters and blanks never belong in an address; a browser
    // would strip or reinterpret them.
    for (char c : url)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return {};
    return EscapeMarkup(url);
}

std::string SanitizeMarkup(std::string_view markup) {
    if (markup.size() > MaxMarkupBytes) {
        // Cut at a character boundary: no UTF-8 sequence is left half.
        size_t cut = MaxMarkupBytes;
        while (cut > 0 && (static_cast<unsigned char>(markup[cut]) & 0xC0) == 0x80)
            --cut;
        markup = markup.substr(0, cut);
    }
    std::string out;
    out.reserve(markup.size());
    // Inline tags opened and not yet closed (as indexes into InlineTags), and
    // how many of each are open, so a closing tag learns at once whether it
    // closes anything.
    std::vector<size_t> open;
    std::array<size_t, InlineTags.size()> openCount{};
    auto closeTop = [&] {
        out += "</";
        out += InlineTags[open.back()];
        out += '>';
        --openCount[open.back()];
        open.pop_back();
    };
    ScanMemo memo(markup.size());
    size_t i = 0;
    while (i < markup.size()) {
        char c = markup[i];
        if (c == '<') {
            if (markup.substr(i, 4) == "<!--") {
                size_t e = markup.find("-->", i + 4);
                i = (e == std::string_view::npos) ? markup.size() : e + 3;
                continue;
            }
            if (i + 1 < markup.size() && (markup[i + 1] == '!' || markup[i + 1] == '?')) {
                size_t e = markup.find('>', i);
                i = (e == std::string_view::npos) ? markup.size() : e + 1;
                continue;
            }
            Tag tag;
            if (!ParseTag(markup, i, tag, memo)) {
                out += "&lt;";
                ++i;
                continue;
            }
            std::string_view original = markup.substr(i, tag.end - i);
            i = tag.end;
            if (!tag.closing && DropsContent(tag.name)) {
                // Skip up to and including the matching closing tag.
                size_t e = FindClosingNoCase(markup, i, tag.name);
                if (e == std::string_view::npos) {
                    i = markup.size();
                } else {
                    size_t gt = markup.find('>', e);
                    i = (gt == std::string_view::npos) ? markup.size() : gt + 1;
                }
                continue;
            }
            const size_t kind = InlineIndex(tag.name);
            if (kind == InlineTags.size()) continue; // any other tag is dropped
            if (tag.closing) {
                if (openCount[kind] == 0) continue; // closes nothing of ours
                while (open.back() != kind)
                    closeTop();
                closeTop();
                continue;
            }
            const Attribute* cls = nullptr;
            bool clean = true;
            for (const Attribute& a : tag.attrs) {
                if (a.name == "class" && !cls) {
                    cls = &a;
                    if (!IsPlainClass(a.value)) clean = false;
                } else {
                    clean = false;
                }
            }
            if (clean) {
                out += original;
            } else {
                out += "<" + tag.name;
                if (cls) out += " class=\"" + EscapeMarkup(cls->value) + "\"";
                out += ">";
            }
            open.push_back(kind);
            ++openCount[kind];
            continue;
        }
        if (c == '&') {
            size_t n = EntityLength(markup, i);
            if (n) {
                out += markup.substr(i, n);
                i += n;
            } else {
                out += "&amp;";
                ++i;
            }
            continue;
        }
        if (c == '>') {
            out += "&gt;";
        } else if (c != '\0') {
            out += c;
        }
        ++i;
    }
    while (!open.empty())
        closeTop();
    return out;
}

std::string CreditIconUrl(std::string_view score) {
    std::string_view icon = CreditIconForScore(score);
    if (icon.empty()) return {};
    return std::string(VELMORA_CREDIT_ICON_URL) + "/newrank/" + std::string(icon);
}
