/*
 * Maps names stored in an update archive to files. FlatName keeps the last path component, and
 * IsSafeFlatName refuses names that cannot be created as one plain entry. MatchesWildcard compares
 * a name against a case-insensitive '*' and '?' pattern through the recursive MatchFrom.
 */
#include "update/ArchiveNames.h"

#include <cctype>
#include <cstddef>

namespace {

bool MatchFrom(const char* p, const char* n) {
    for (; *p; ++p, ++n) {
        if (*p == '*') {
            // A run of stars acts as one. A star ending the pattern takes all that is left;
            // otherwise each suffix of the name is tried against the rest of the pattern, the
            // empty suffix last.
            while (p[1] == '*')
                ++p;
            if (!p[1]) return true;
            for (const char* rest = n; *rest; ++rest)
                if (MatchFrom(p + 1, rest)) return true;
            return MatchFrom(p + 1, n + std::char_traits<char>::length(n));
        }
        if (!*n) return false;
        if (*p != '?' &&
            std::tolower(static_cast<unsigned char>(*p)) != std::tolower(static_cast<unsigned char>(*n)))
            return false;
    }
    return *n == 0;
}

} // namespace

std::string FlatName(const std::string& storedName) {
    const std::size_t cut = storedName.find_last_of("/\\");
    // "a/b\c.txt" gives "c.txt"; "dir/" gives an empty name, which IsSafeFlatName refuses.
    return cut == std::string::npos ? storedName : storedName.substr(cut + 1);
}

bool IsSafeFlatName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (const char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f || c == '/' || c == '\\') return false;
    }
    return true;
}

bool MatchesWildcard(const std::string& pattern, const std::string& name) {
    if (MatchFrom(pattern.c_str(), name.c_str())) return true;
    // "x.*" also stands for "x" without any extension.
    if (pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0 &&
        name.find('.') == std::string::npos)
        return MatchFrom(pattern.substr(0, pattern.size() - 2).c_str(), name.c_str());
    return false;
}
