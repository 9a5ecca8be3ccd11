/*
 * Default operating-system actions for the update. Instance returns whichever object SetInstance
 * last installed, and otherwise the statically owned real one.
 */
#include "update/UpdatePlatform.h"

#include <filesystem>
#include <system_error>

#include "platform/Process.h"
#include "update/Cleanup.h"

namespace fs = std::filesystem;

namespace {

TUpdatePlatform g_realPlatform;
// Not owned: whoever calls SetInstance keeps its platform alive while it is installed.
TUpdatePlatform* g_platform = &g_realPlatform;

// "a" becomes "a/" on POSIX. An empty folder becomes the separator alone.
std::string WithSeparator(std::string folder) {
    if (folder.empty() || (folder.back() != '/' && folder.back() != '\\'))
        folder += static_cast<char>(fs::path::preferred_separator);
    return folder;
}

} // namespace

TUpdatePlatform& TUpdatePlatform::Instance() {
    return *g_platform;
}

void TUpdatePlatform::SetInstance(TUpdatePlatform* platform) {
    g_platform = platform ? platform : &g_realPlatform;
}

std::string TUpdatePlatform::TempFolder() {
    std::error_code ec;
    const fs::path temp = fs::temp_directory_path(ec);
    // "/tmp" is used when the system names no temporary folder.
    return WithSeparator(ec ? std::string("/tmp") : temp.string());
}

std::string TUpdatePlatform::ProgramPath() {
    return RunningProgramPath();
}

std::string TUpdatePlatform::ProgramFileName(const std::string& name) {
    return name + ProgramSuffix;
}

bool TUpdatePlatform::StartProgram(const std::string& folder, const std::string& fileName) {
    // By its full path: the file placed in folder, not one found elsewhere
    // under the same name.
    return StartProgramFile(WithSeparator(folder) + fileName, folder);
}

void TUpdatePlatform::CleanUp(const std::string& programPath, const std::string& newProgramPath) {
    // Where a running program file is not locked, its removal is left to RemoveAfterExit.
    if (!ProgramFileLockedWhileRunning) {
        RemoveAfterExit(programPath, newProgramPath);
        return;
    }
    // The running file cannot go yet: a batch file tries until it can.
    const std::string name = fs::path(programPath).filename().string();
    // The batch file is started only if it could be written, and it is given only the program's
    // file name.
    if (WriteUpdateBatch("update.bat", name)) StartHiddenCommand("update.bat");
}
