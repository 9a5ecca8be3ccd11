// The program's own options, read before the application exists: what ends
// the program at once and what is left to Qt and the web engine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VelmoraConfig.h"
#include "shell/CommandLine.h"

namespace {

CommandLine Read(std::vector<const char*> args) {
    args.insert(args.begin(), "/opt/somewhere/velmora");
    return ReadCommandLine(static_cast<int>(args.size()), args.data());
}

} // namespace

TEST(CommandLineTest, OwnOptionsAndThoseOfQtAndTheEngine) {
    const std::string version = "Velmora " VELMORA_VERSION "\n";
    const struct {
        std::vector<const char*> args;
        bool exit;
        bool verbose;
        std::string output; // "usage" for the help text
    } cases[] = {
        {{}, false, false, ""},
        {{"--version"}, true, false, version},
        {{"-v"}, true, false, version},
        {{"--help"}, true, false, "usage"},
        {{"-h"}, true, false, "usage"},
        {{"--verbose"}, false, true, ""},
        // Qt's and Chromium's options pass, whatever letters they hold:
        // "-reverse" is not "-r -e -v...".
        {{"-reverse", "-platform", "offscreen", "-style", "Fusion"}, false, false, ""},
        {{"--no-sandbox", "--remote-debugging-port=9222", "--verbose"}, false, true, ""},
        {{"-platform", "xcb", "--version"}, true, false, version},
        {{"--help", "--version"}, true, false, "usage"},
    };
    for (const auto& c : cases) {
        std::string name;
        for (const char* a : c.args)
            name += std::string(a) + " ";
        const CommandLine read = Read(c.args);
        EXPECT_EQ(read.exit, c.exit) << name;
        EXPECT_EQ(read.verbose, c.verbose) << name;
        if (c.output == "usage") {
            EXPECT_EQ(read.output.rfind("Usage: velmora [options]\n", 0), 0u) << read.output;
            for (const char* option : {"--help", "--version", "--verbose"})
                EXPECT_NE(read.output.find(option), std::string::npos) << option;
        } else {
            EXPECT_EQ(read.output, c.output) << name;
        }
    }
}
