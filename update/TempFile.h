// Files and folders under fresh names, created exclusively: the folder they go
// in may be shared with others, and nothing there that already exists (or
// links elsewhere) is written, replaced or removed.
#pragma once

#include <cstdio>
#include <string>

// Opens prefix + "<pid>-<n>" + suffix for writing, trying further numbers while
// the name is taken; path receives the name. nullptr when none could be made.
std::FILE* CreateFreshFile(const std::string& prefix, const std::string& suffix, std::string& path);

// A folder of its own under parent (which ends with a separator or not), made
// under a fresh name starting with prefix; where the system has modes, only
// this user may enter it (0700). Removed with everything in it when this goes.
class TPrivateFolder {
public:
    TPrivateFolder(const std::string& parent, const std::string& prefix);
    ~TPrivateFolder();
    TPrivateFolder(const TPrivateFolder&) = delete;
    TPrivateFolder& operator=(const TPrivateFolder&) = delete;

    // With a trailing separator; empty when no folder could be made.
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};
