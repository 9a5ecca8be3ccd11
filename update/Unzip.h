// Flat extraction of a ZIP archive into one folder: every wanted entry lands
// directly in the folder under the last part of its stored name. Entries that
// could escape the folder or replace something other than a plain file refuse
// the whole archive; sizes are counted while reading, never taken on trust.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "update/ArchiveNames.h" // the name rules the extraction applies

struct UnzipLimits {
    std::uint64_t maxEntries = 10000;
    std::uint64_t maxEntryBytes = std::uint64_t(512) << 20; // per file
    std::uint64_t maxTotalBytes = std::uint64_t(1) << 30;   // all files together
};

struct UnzipOptions {
    std::string pattern = "*.*"; // wanted files
    UnzipLimits limits;
    // Asked for each wanted file that already exists in the folder (full path);
    // false keeps the existing file. Unset: existing files are kept.
    std::function<bool(const std::string& path)> askReplace;
    // Checked between pieces; once set the extraction stops as a failure.
    const std::atomic<bool>* cancel = nullptr;
};

struct UnzipResult {
    bool ok = false;
    std::string error;                // why ok is false
    std::vector<std::string> written; // flat names placed in the folder, in order (before any failure)
    int filesKept = 0;                // existing files the answer kept
};

// Extracts archive into folder (which ends with a separator or not). Each file
// is written under a temporary name in the folder and renamed into place when
// complete. Of the Unix mode stored in the archive only the owner's bits count:
// the owner gets them, group and others their read and execute bits, and the
// process's umask applies; no file is ever writable by group or others, or
// set-id. A file stored without a mode is read-write for the owner, readable
// by the rest (read-only for all when stored as a read-only DOS file).
UnzipResult ExtractFlat(const std::string& archive, const std::string& folder, const UnzipOptions& options);
