// Program entry: the command line, the application object, the main window,
// the message loop.
#include <cstdio>

#include "shell/CommandLine.h"
#include "shell/Unit1.h"
#include "ui/Application.h"

int main(int argc, char** argv) {
    const CommandLine commandLine = ReadCommandLine(argc, argv);
    if (commandLine.exit) {
        std::fputs(commandLine.output.c_str(), stdout);
        return 0;
    }
    if (!commandLine.verbose) TApplication::QuietEngine();
    TApplication app(argc, argv);
    int status;
    {
        TForm1 form;
        form.show();
        status = QApplication::exec();
    }
    return status;
}
