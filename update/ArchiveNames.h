// The rules for the names stored in an update archive: the flat name an entry
// lands under, the names that may be created, and the wildcard that picks the
// wanted files. No Qt, no archive library.
#pragma once

#include <string>

// The part of a stored name after its last "/" or "\".
std::string FlatName(const std::string& storedName);
// A flat name that may be created in the folder: not empty, not "." or "..",
// no NUL or other control character.
bool IsSafeFlatName(const std::string& name);
// Wildcard match with "*" and "?", case-insensitive, with the rule of the
// platform the pattern language comes from: a trailing ".*" also matches names
// without a dot, so "*.*" matches every name.
bool MatchesWildcard(const std::string& pattern, const std::string& name);
