// Processes where the systems differ: who this process is, its program file,
// and starting other programs. No Qt.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// How the file name of a program ends: ".exe" on Windows, empty elsewhere.
extern const char* const ProgramSuffix;

// Whether the file of a running program can be neither removed nor replaced
// (Windows); elsewhere its name can go while the program runs.
extern const bool ProgramFileLockedWhileRunning;

unsigned long CurrentProcessId();

// The full path of the running program file; empty when the system does not
// tell.
std::string RunningProgramPath();

// Starts argv (argv[0] is the program's path) detached from this process: not
// its child, no window, no standard stream or other handle of ours but, where
// passFd is not -1 (POSIX only), that descriptor as descriptor 3. True when
// the program could be started.
bool StartDetached(const std::vector<std::string>& argv, int passFd = -1);

// Starts argv detached, its descriptor 3 the read end of a pipe whose write
// end stays open in this process alone: a read there ends when this process
// has ended, however it ends. False where the system has no such descriptors
// (Windows) or the program could not be started.
bool StartWatchingThisProcess(const std::vector<std::string>& argv);

// Starts the program file at path in folder as the desktop starts a program
// the user opens: on Windows through the shell with the plain show state,
// elsewhere detached. True when it has started.
bool StartProgramFile(const std::string& path, const std::string& folder);

// Runs a command line of the system's command interpreter (cmd.exe on
// Windows, /bin/sh elsewhere) in the current folder, detached and without a
// window. True when the interpreter has started.
bool StartHiddenCommand(const std::string& commandLine);

// What the window asks of the system where the toolkit does not do it:
// the calculator, the browser program with no page, the window in front, the
// taskbar button's menu request. Each is false (and does nothing) where the
// system has no such thing or it could not be done; the window then does what
// its toolkit offers.
bool StartCalculatorProgram();
bool StartBrowserProgram();
// nativeWindow is the window's system handle (its winId).
bool BringNativeWindowToFront(std::uintptr_t nativeWindow);
// Whether a native message (Windows' MSG) is the taskbar button's menu request
// (0x313) for the window.
bool IsTaskbarMenuRequest(const void* nativeMessage, std::uintptr_t nativeWindow);
