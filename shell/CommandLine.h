// The program's own options, read before anything opens a window or starts
// the web engine, so that --help and --version answer on a terminal with no
// display, as root or not. Qt's options (-platform, -style...) and the web
// engine's switches are left to them.
#pragma once

#include <string>

struct CommandLine {
    bool exit = false;    // print output and end, before any window
    std::string output;   // for the standard output
    bool verbose = false; // let the web engine report to the terminal
};

CommandLine ReadCommandLine(int argc, const char* const* argv);
