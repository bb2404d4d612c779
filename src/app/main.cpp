// wreckfield: the game's executable.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "ads/XMLReader.h"
#include "app/CommandLine.h"
#include "app/Game.h"

// Settles the command line before the game starts: a parse error wins over help, help over
// version, and version over the config check. The game runs only when none of them applies, and
// its result is then the exit code.
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    wf::app::ParseResult parsed = wf::app::parseCommandLine(args);
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "wreckfield: %s\n%s", parsed.error.c_str(), wf::app::usage().c_str());
        // Differs from the 0 of help and version, so a script can tell bad usage.
        return 2;
    }
    if (parsed.options.help) {
        std::printf("%s", wf::app::usage().c_str());
        return 0;
    }
    if (parsed.options.version) {
        std::printf("%s\n", wf::app::versionText().c_str());
        return 0;
    }
    if (!parsed.options.checkConfigFile.empty()) {
        return wf::ads::checkConfigFile(parsed.options.checkConfigFile, std::cout);
    }
    return wf::app::runGame(parsed.options);
}
