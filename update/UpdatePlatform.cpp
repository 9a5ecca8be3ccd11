#include "update/UpdatePlatform.h"

#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "update/Cleanup.h"
#include "update/Spawn.h"

namespace fs = std::filesystem;

namespace {

TUpdatePlatform g_realPlatform;
TUpdatePlatform* g_platform = &g_realPlatform;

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
    return WithSeparator(ec ? std::string("/tmp") : temp.string());
}

std::string TUpdatePlatform::ProgramPath() {
#ifdef _WIN32
    char buffer[MAX_PATH + 1] = {};
    const DWORD n = GetModuleFileNameA(nullptr, buffer, MAX_PATH);
    return std::string(buffer, n);
#else
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : self.string();
#endif
}

std::string TUpdatePlatform::ProgramFileName(const std::string& name) {
#ifdef _WIN32
    return name + ".exe";
#else
    return name;
#endif
}

bool TUpdatePlatform::StartProgram(const std::string& folder, const std::string& fileName) {
    // By its full path: the file placed in folder, not one found elsewhere
    // under the same name.
    const std::string path = WithSeparator(folder) + fileName;
#ifdef _WIN32
    const HINSTANCE started =
        ShellExecuteA(nullptr, nullptr, path.c_str(), nullptr, folder.c_str(), SW_SHOWNORMAL);
    return reinterpret_cast<INT_PTR>(started) > 32; // above 32: started
#else
    return SpawnDetached({path});
#endif
}

void TUpdatePlatform::CleanUp(const std::string& programPath, const std::string& newProgramPath) {
#ifdef _WIN32
    (void)newProgramPath;
    const std::string name = fs::path(programPath).filename().string();
    if (!WriteUpdateBatch("update.bat", name)) return;
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION pi = {};
    char command[] = "cmd.exe /c update.bat";
    if (CreateProcessA(nullptr, command, nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &si,
                       &pi)) {
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
#else
    RemoveAfterExit(programPath, newProgramPath);
#endif
}
