/*
 * Implements the process calls with Win32 and the shell. Argument lists are joined into one
 * command line by AppendArgument and started by Create with the window hidden and no handles
 * inherited. Program files, the calculator and the browser go through ShellExecute instead.
 * Passing a descriptor and the watching pipe have no counterpart here, so those requests return
 * false without starting anything.
 */
#include "platform/Process.h"

#include <windows.h>

#include <shellapi.h>

#include <string>

const char* const ProgramSuffix = ".exe";
const bool ProgramFileLockedWhileRunning = true;

namespace {

bool ShellStarted(HINSTANCE result) {
    return reinterpret_cast<INT_PTR>(result) > 32; // above 32: started
}

// One argument as CommandLineToArgvW and the C runtime read it back: quoted
// when it holds a space, a tab or a quote, a quote and the backslashes before
// it escaped.
void AppendArgument(std::string& line, const std::string& arg) {
    if (!line.empty()) line += ' ';
    // An empty argument is still quoted, so it arrives as an empty argument instead of vanishing
    // from the line.
    if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) {
        line += arg;
        return;
    }
    line += '"';
    size_t backslashes = 0;
    for (const char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes matter only before a quote: there they are doubled and one more escapes the
        // quote; elsewhere they pass unchanged. Example: a\"b is written as "a\\\"b".
        line.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, '\\');
    line += '"';
}

bool Create(const std::string& program, std::string commandLine, DWORD flags) {
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    // The hidden show state applies to the program's first window that asks for the default show
    // state.
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessA(program.empty() ? nullptr : program.c_str(), commandLine.data(), nullptr, nullptr,
                        FALSE, flags, nullptr, nullptr, &si, &pi))
        return false;
    // Only whether the process started matters, so both handles are closed at once; the process
    // itself keeps running.
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return true;
}

} // namespace

unsigned long CurrentProcessId() {
    return GetCurrentProcessId();
}

std::string RunningProgramPath() {
    std::string path(MAX_PATH, '\0');
    for (;;) {
        const DWORD n = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return {};
        // A length below the buffer size is the whole path, and a length equal to it means
        // truncation. The buffer then grows from MAX_PATH (260) to 520, 1040 and so on.
        if (n < path.size()) {
            path.resize(n);
            return path;
        }
        path.resize(path.size() * 2); // cut short: try a larger buffer
    }
}

bool StartDetached(const std::vector<std::string>& argv, int passFd) {
    // Descriptors cannot be handed on here, so any passFd other than -1 fails before anything is
    // started.
    if (argv.empty() || passFd != -1) return false;
    std::string line;
    for (const std::string& arg : argv)
        AppendArgument(line, arg);
    // argv[0] serves both as the program to run and as the first word of the line, where the C
    // runtime of the new program reads it back as its own argv[0].
    return Create(argv[0], line, DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP);
}

bool StartWatchingThisProcess(const std::vector<std::string>&) {
    return false;
}

bool StartProgramFile(const std::string& path, const std::string& folder) {
    return ShellStarted(
        ShellExecuteA(nullptr, nullptr, path.c_str(), nullptr, folder.c_str(), SW_SHOWNORMAL));
}

bool StartHiddenCommand(const std::string& commandLine) {
    // With no program name, CreateProcess takes cmd.exe from the line itself. The command follows
    // unquoted, so cmd.exe reads it exactly as given.
    return Create({}, "cmd.exe /c " + commandLine, CREATE_NO_WINDOW);
}

bool StartCalculatorProgram() {
    return ShellStarted(ShellExecuteW(nullptr, L"open", L"calc.exe", nullptr, nullptr, SW_SHOWNORMAL));
}

bool StartBrowserProgram() {
    return ShellStarted(ShellExecuteW(nullptr, L"open", L"IEXPLORE.EXE", nullptr, nullptr, SW_SHOWNORMAL));
}

bool BringNativeWindowToFront(std::uintptr_t nativeWindow) {
    // Topmost and back: in front of the others without taking the focus, and
    // neither moved nor sized.
    const HWND hwnd = reinterpret_cast<HWND>(nativeWindow); // NOLINT(performance-no-int-to-ptr)
    SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetWindowPos(hwnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    return true;
}

bool IsTaskbarMenuRequest(const void* nativeMessage, std::uintptr_t nativeWindow) {
    const MSG* msg = static_cast<const MSG*>(nativeMessage);
    // A null message is never a request, and a message for another window handle is not one
    // either.
    return msg && msg->message == 0x313 && msg->hwnd == reinterpret_cast<HWND>(nativeWindow); // NOLINT
}
