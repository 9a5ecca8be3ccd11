/*
 * Makes text from the service fit for the generated HTML pages. HtmlEscape escapes the five markup
 * characters. SafeUrl accepts only http, https or scheme-relative addresses without blanks or
 * control characters, and escapes them. SanitizeMarkup keeps a small set of inline tags from a
 * piece of markup and drops everything else. CreditIconUrl builds an icon address from a credit
 * score. SanitizeMarkup walks its input once, using ParseTag for tags and EntityLength for
 * character references, and keeps a stack of the inline tags it has written so that every one is
 * closed by the end of its output.
 */
#include "search/HtmlSafe.h"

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

// ASCII only: bytes of UTF-8 multi-byte characters are all 0x80 or above and pass unchanged.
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

// The only tags SanitizeMarkup writes out; any other tag is dropped but the text around it stays.
constexpr std::array<std::string_view, 6> kInlineTags = {"span", "b", "strong", "em", "i", "font"};
// Elements whose content is never shown as text either.
constexpr std::array<std::string_view, 8> kDropWithContent = {"script",   "style", "iframe", "object",
                                                              "textarea", "title", "xmp",    "noscript"};

bool IsInline(std::string_view name) {
    return std::find(kInlineTags.begin(), kInlineTags.end(), name) != kInlineTags.end();
}
bool DropsContent(std::string_view name) {
    return std::find(kDropWithContent.begin(), kDropWithContent.end(), name) != kDropWithContent.end();
}

// A class value kept as it is: letters, digits, '-', '_' and blanks.
bool IsPlainClass(std::string_view v) {
    // Blanks are allowed so that several classes ("a b") stay as written; a quote, '<' or '&'
    // makes the value not plain, and the tag is then rebuilt with the value escaped.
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

// Parses a tag starting at text[pos] == '<'. False when no tag starts there
// (the '<' is then plain text) or the tag is not closed.
bool ParseTag(std::string_view text, size_t pos, Tag& tag) {
    // A '/' before the name marks a closing tag, and a '/' between attributes is skipped, so
    // "<b/>" parses as an opening "b". Running out of text before '>' fails, even inside a quoted
    // value: "<b class='x" fails and its '<' becomes "&lt;".
    size_t i = pos + 1;
    if (i < text.size() && text[i] == '/') {
        tag.closing = true;
        ++i;
    }
    // The name must start with an ASCII letter, so in "a <3 b" or "< b" the '<' stays text.
    if (i >= text.size() || !IsAsciiAlpha(text[i])) return false;
    size_t nameStart = i;
    while (i < text.size() && !IsSpace(text[i]) && text[i] != '/' && text[i] != '>')
        ++i;
    tag.name = ToLower(text.substr(nameStart, i - nameStart));
    while (i < text.size()) {
        while (i < text.size() && (IsSpace(text[i]) || text[i] == '/'))
            ++i;
        if (i >= text.size()) return false;
        if (text[i] == '>') {
            tag.end = i + 1;
            return true;
        }
        size_t an = i;
        while (i < text.size() && !IsSpace(text[i]) && text[i] != '/' && text[i] != '>' && text[i] != '=')
            ++i;
        Attribute attr;
        attr.name = ToLower(text.substr(an, i - an));
        // "<b =x>" gives an attribute named "=" with no value, then an attribute "x"; either way
        // the tag is not clean and is rebuilt as "<b>".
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
            // A quoted value may hold blanks and '>'. An unquoted one ends at a blank or '>', and
            // may hold '/'.
            if (i < text.size() && (text[i] == '"' || text[i] == '\'')) {
                char q = text[i++];
                size_t vs = i;
                while (i < text.size() && text[i] != q)
                    ++i;
                if (i >= text.size()) return false;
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
    // Reached only when the text ends right after an attribute, so the tag is unclosed.
    return false;
}

// Length of a character reference at text[pos] == '&' ("&amp;", "&#39;",
// "&#x27;"), 0 when there is none.
size_t EntityLength(std::string_view text, size_t pos) {
    // Only the shape is checked, not the name: up to 8 digits after "&#" or "&#x", or up to 32
    // letters and digits, then ';'. "&amp;" gives 5 and "&#x27;" gives 6, while "&copy" without
    // ';' and "&#;" give 0.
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

// Both quote characters are escaped, so the result fits inside an attribute value in either quote.
// The reserve leaves one eighth more room for the replacements.
std::string HtmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string SafeUrl(std::string_view url) {
    // "//host/path" takes the scheme of the page, which is http.
    const bool schemeRelative = url.size() > 2 && url.substr(0, 2) == "//" && url[2] != '/' && url[2] != '\\';
    if (!schemeRelative && !StartsWithNoCase(url, "http://") && !StartsWithNoCase(url, "https://")) return {};
    // Control characters and blanks never belong in an address; a browser
    // would strip or reinterpret them.
    for (char c : url)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return {};
    return HtmlEscape(url);
}

// Only span, b, strong, em, i and font remain as tags. Comments, declarations and other tags are
// removed, the content of script-like elements is dropped, a '<' that starts no tag, a '>' and a
// bare '&' are escaped, and NUL bytes vanish.
std::string SanitizeMarkup(std::string_view markup) {
    std::string out;
    out.reserve(markup.size());
    std::vector<std::string> open; // inline tags opened and not yet closed
    size_t i = 0;
    while (i < markup.size()) {
        char c = markup[i];
        if (c == '<') {
            if (markup.substr(i, 4) == "<!--") {
                size_t e = markup.find("-->", i + 4);
                // An unterminated comment drops the rest of the input.
                i = (e == std::string_view::npos) ? markup.size() : e + 3;
                continue;
            }
            // Declarations such as "<!DOCTYPE html>" and "<?xml ...?>" are dropped up to the first
            // '>'.
            if (i + 1 < markup.size() && (markup[i + 1] == '!' || markup[i + 1] == '?')) {
                size_t e = markup.find('>', i);
                i = (e == std::string_view::npos) ? markup.size() : e + 1;
                continue;
            }
            Tag tag;
            if (!ParseTag(markup, i, tag)) {
                out += "&lt;";
                ++i;
                continue;
            }
            std::string_view original = markup.substr(i, tag.end - i);
            i = tag.end;
            if (!tag.closing && DropsContent(tag.name)) {
                // Skip up to and including the matching closing tag.
                std::string lower = ToLower(markup.substr(i));
                // The rest of the input is searched lower-cased, so "</SCRIPT>" ends a "script"
                // element. Without any closing tag, all that follows is dropped.
                size_t e = lower.find("</" + tag.name);
                if (e == std::string::npos) {
                    i = markup.size();
                } else {
                    size_t gt = markup.find('>', i + e);
                    i = (gt == std::string_view::npos) ? markup.size() : gt + 1;
                }
                continue;
            }
            // "<p>x</p>" becomes "x". A stray closing tag of a dropped element also ends here.
            if (!IsInline(tag.name)) continue; // any other tag is dropped
            // Inner tags still open are closed first, so nesting stays valid: "<b><i>x</b>" gives
            // "<b><i>x</i></b>", and a later "</i>" closes nothing and is dropped.
            if (tag.closing) {
                auto it = std::find(open.rbegin(), open.rend(), tag.name);
                if (it == open.rend()) continue; // closes nothing of ours
                while (open.back() != tag.name) {
                    out += "</" + open.back() + ">";
                    open.pop_back();
                }
                open.pop_back();
                out += "</" + tag.name + ">";
                continue;
            }
            // A tag is clean only with no attributes, or a single plain class. Then its original
            // text, case and spacing included, is copied. Otherwise it is rebuilt with the first
            // class escaped: <span class="a" style="x"> gives <span class="a">, and <font
            // color=red> gives <font>.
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
                if (cls) out += " class=\"" + HtmlEscape(cls->value) + "\"";
                out += ">";
            }
            open.push_back(tag.name);
            continue;
        }
        if (c == '&') {
            // Well-formed references are kept as written so they are not escaped twice; "&amp;"
            // stays "&amp;", while "a & b" gives "a &amp; b".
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
    // Tags left open are closed innermost first, so a title cannot leave markup open in the page
    // around it.
    while (!open.empty()) {
        out += "</" + open.back() + ">";
        open.pop_back();
    }
    return out;
}

// Returns empty when CreditIconForScore finds no icon for the score.
std::string CreditIconUrl(std::string_view score) {
    std::string_view icon = CreditIconForScore(score);
    if (icon.empty()) return {};
    return std::string(VELMORA_CREDIT_ICON_URL) + "/newrank/" + std::string(icon);
}
