// Removal of the old program file once the old process has ended: on Windows
// the batch file "update.bat", elsewhere a detached remover that waits for this
// process to end.
#pragma once

#include <string>

// The five lines of "update.bat" for the program file name, each ended by CR LF.
std::string UpdateBatchText(const std::string& programName);
// Creates (or replaces) the batch file at path; false when it cannot be written.
bool WriteUpdateBatch(const std::string& path, const std::string& programName);

// Starts a detached process that removes oldPath once this process has ended.
// Nothing is started, and false returned, when newPath names the same file
// (the new release replaced the program under its own name) or oldPath is not
// absolute.
bool RemoveAfterExit(const std::string& oldPath, const std::string& newPath);
