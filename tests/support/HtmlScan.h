// Reading generated HTML back as a browser would see its tags, to check that
// nothing from the network turned into markup of its own. Header-only, no Qt;
// shared by the corpus test and the markup fuzz target.
#pragma once

#include <algorithm>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace htmlscan {

struct Tag {
    std::string name; // lower case
    bool closing = false;
    std::vector<std::pair<std::string, std::string>> attrs; // lower-case name, raw value
};

inline char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
inline std::string ToLower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), Lower);
    return out;
}
inline bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}
inline bool IsAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The tags of a document, in order, tokenised the way the HTML parsing rules
// do: a tag starts at '<' followed by a letter (or '/' and a letter), attribute
// values may be quoted, comments are skipped, and the content of script, style
// and the other raw-text elements runs to their closing tag.
inline std::vector<Tag> ScanTags(std::string_view h) {
    std::vector<Tag> tags;
    size_t i = 0;
    while ((i = h.find('<', i)) != std::string_view::npos) {
        if (h.substr(i, 4) == "<!--") {
            const size_t e = h.find("-->", i + 4);
            i = e == std::string_view::npos ? h.size() : e + 3;
            continue;
        }
        size_t j = i + 1;
        Tag t;
        if (j < h.size() && h[j] == '/') {
            t.closing = true;
            ++j;
        }
        if (j >= h.size() || !IsAlpha(h[j])) {
            if (j < h.size() && (h[j] == '!' || h[j] == '?')) { // bogus comment up to '>'
                const size_t e = h.find('>', j);
                i = e == std::string_view::npos ? h.size() : e + 1;
            } else {
                ++i;
            }
            continue;
        }
        const size_t ns = j;
        while (j < h.size() && !IsSpace(h[j]) && h[j] != '/' && h[j] != '>')
            ++j;
        t.name = ToLower(h.substr(ns, j - ns));
        while (j < h.size() && h[j] != '>') {
            if (IsSpace(h[j]) || h[j] == '/') {
                ++j;
                continue;
            }
            const size_t as = j;
            ++j; // a name may start with '='
            while (j < h.size() && !IsSpace(h[j]) && h[j] != '/' && h[j] != '>' && h[j] != '=')
                ++j;
            std::string name = ToLower(h.substr(as, j - as));
            while (j < h.size() && IsSpace(h[j]))
                ++j;
            std::string value;
            if (j < h.size() && h[j] == '=') {
                ++j;
                while (j < h.size() && IsSpace(h[j]))
                    ++j;
                if (j < h.size() && (h[j] == '"' || h[j] == '\'')) {
                    const char q = h[j++];
                    const size_t vs = j;
                    while (j < h.size() && h[j] != q)
                        ++j;
                    value = std::string(h.substr(vs, j - vs));
                    if (j < h.size()) ++j;
                } else {
                    const size_t vs = j;
                    while (j < h.size() && !IsSpace(h[j]) && h[j] != '>')
                        ++j;
                    value = std::string(h.substr(vs, j - vs));
                }
            }
            t.attrs.emplace_back(std::move(name), std::move(value));
        }
        i = j < h.size() ? j + 1 : h.size();
        const bool raw = !t.closing && (t.name == "script" || t.name == "style" || t.name == "textarea" ||
                                        t.name == "title" || t.name == "xmp" || t.name == "iframe" ||
                                        t.name == "noscript" || t.name == "noembed" || t.name == "plaintext");
        const std::string name = t.name;
        tags.push_back(std::move(t));
        if (raw) {
            size_t e = i;
            while (true) {
                e = h.find("</", e);
                if (e == std::string_view::npos || ToLower(h.substr(e + 2, name.size())) == name) break;
                e += 2;
            }
            i = e == std::string_view::npos ? h.size() : e;
        }
    }
    return tags;
}

// The value with every run of digits made one '#', so the same markup at
// another position compares equal.
inline std::string NoDigits(std::string_view s) {
    std::string out;
    for (char c : s) {
        const bool digit = c >= '0' && c <= '9';
        if (!digit)
            out += c;
        else if (out.empty() || out.back() != '#')
            out += '#';
    }
    return out;
}

// An attribute value with its character references resolved as a browser
// would (numeric ones and the few named ones that matter in an address).
inline std::string DecodeReferences(std::string_view v) {
    std::string out;
    for (size_t i = 0; i < v.size();) {
        if (v[i] != '&') {
            out += v[i++];
            continue;
        }
        size_t j = i + 1;
        unsigned long code = 0;
        bool numeric = false;
        if (j < v.size() && v[j] == '#') {
            ++j;
            const bool hex = j < v.size() && (v[j] == 'x' || v[j] == 'X');
            if (hex) ++j;
            const size_t ds = j;
            while (j < v.size() && j - ds < 8 &&
                   ((v[j] >= '0' && v[j] <= '9') ||
                    (hex && ((v[j] >= 'a' && v[j] <= 'f') || (v[j] >= 'A' && v[j] <= 'F'))))) {
                const char c = v[j];
                code = code * (hex ? 16 : 10) +
                       static_cast<unsigned long>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
                ++j;
            }
            numeric = j > ds;
        }
        if (numeric) {
            out += code < 0x80 ? static_cast<char>(code) : '?';
            i = (j < v.size() && v[j] == ';') ? j + 1 : j;
            continue;
        }
        static const std::pair<const char*, char> named[] = {
            {"amp;", '&'}, {"quot;", '"'},  {"apos;", '\''}, {"lt;", '<'},
            {"gt;", '>'},  {"colon;", ':'}, {"tab;", '\t'},  {"newline;", '\n'}};
        bool found = false;
        for (const auto& [name, c] : named) {
            const std::string_view n(name);
            if (ToLower(v.substr(i + 1, n.size())) == n) {
                out += c;
                i += 1 + n.size();
                found = true;
                break;
            }
        }
        if (!found) out += v[i++];
    }
    return out;
}

// Whether an address names a scheme other than http and https (javascript:,
// data:, vbscript:, ...), once references are resolved and the blanks and
// control characters a browser strips are gone; relative addresses name none.
inline bool HasUnsafeScheme(std::string_view url) {
    std::string u;
    for (char c : DecodeReferences(url))
        if (static_cast<unsigned char>(c) > 0x20) u.push_back(Lower(c));
    const size_t colon = u.find(':');
    if (colon == std::string::npos) return false;
    const size_t stop = u.find_first_of("/?#");
    if (stop != std::string::npos && stop < colon) return false;
    const std::string scheme = u.substr(0, colon);
    return scheme != "http" && scheme != "https";
}

inline bool IsHandlerOrStyle(const std::string& attr) {
    return attr.rfind("on", 0) == 0 || attr == "style";
}

// What a page built from sound values may hold: its tag names, its scripts and
// its handler and style attributes (digits made '#').
struct Allowed {
    std::set<std::string> tags;
    std::set<std::string> handlers; // "name=value"
    size_t scripts = 0;
};

inline Allowed AllowedFrom(std::string_view referencePage,
                           std::initializer_list<const char*> extraTags = {}) {
    Allowed a;
    for (const Tag& t : ScanTags(referencePage)) {
        a.tags.insert(t.name);
        if (t.name == "script" && !t.closing) ++a.scripts;
        for (const auto& [n, v] : t.attrs)
            if (IsHandlerOrStyle(n)) a.handlers.insert(n + "=" + NoDigits(v));
    }
    for (const char* t : extraTags)
        a.tags.insert(t);
    return a;
}

// Empty when the page holds nothing the reference does not (no more scripts,
// no other tag, handler or style, no unsafe address); otherwise what was found.
inline std::string Unsafe(std::string_view page, const Allowed& allowed) {
    size_t scripts = 0;
    for (const Tag& t : ScanTags(page)) {
        if (!allowed.tags.count(t.name)) return "tag <" + t.name + ">";
        if (t.name == "script" && !t.closing) ++scripts;
        for (const auto& [n, v] : t.attrs) {
            if (IsHandlerOrStyle(n) && !allowed.handlers.count(n + "=" + NoDigits(v)))
                return "attribute " + n + "=" + v + " on <" + t.name + ">";
            if ((n == "href" || n == "src" || n == "action" || n == "formaction" || n == "background") &&
                HasUnsafeScheme(v))
                return "address " + n + "=" + v + " on <" + t.name + ">";
        }
    }
    if (scripts > allowed.scripts) return "script element";
    return {};
}

} // namespace htmlscan
