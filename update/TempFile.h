// A file under a fresh name, created exclusively: the folder may be shared with
// others, and nothing there that already exists (or links elsewhere) is written.
#pragma once

#include <cstdio>
#include <string>

// Opens prefix + "<pid>-<n>" + suffix for writing, trying further numbers while
// the name is taken; path receives the name. nullptr when none could be made.
std::FILE* CreateFreshFile(const std::string& prefix, const std::string& suffix, std::string& path);
