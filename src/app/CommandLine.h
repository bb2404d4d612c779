// The game's command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace wf::app {

struct Options {
    bool help = false;
    bool version = false;
    bool headless = false;
    std::string dataDir;
    std::string assetsDir;
    uint64_t seed = 1;
    bool seedGiven = false;
    double quitAfter = 0.0;  // game seconds; 0 = run until quit
    int autoplayRuns = 0;
    std::string reportFile;
    std::string persona;     // the autoplay's play style; empty = default
    std::string recordFile;  // the session's inputs and final state, for --replay
    std::string replayFile;
    double replaySpeed = 1.0;  // a watched replay's speed at the start
    // Set from the recording: its wall clock, whether its rules were a headless session's, and
    // the size of its screen.
    std::optional<int64_t> replayClock;
    bool replayHeadlessRules = true;
    std::optional<std::pair<int, int>> replayScreen;
    std::string screenshotDir;
    double screenshotEvery = 0.0;
    int windowWidth = 1280;
    int windowHeight = 720;
    bool fullscreen = false;
    bool windowGiven = false;  // --window: a window of that size, not the stored one
    std::string quality;       // "low", "medium", "high", "auto"; empty: the settings page's choice
    std::string adSimFile;
    std::string commonConfigUrl;
    std::string promoUrl;
    bool offline = false;
    std::string dumpAdConfigFile;
    std::string checkConfigFile;
    // Hours the wall clock runs ahead this run (as if the player had been away); may be negative.
    double clockOffsetHours = 0.0;
    bool listNotifications = false;
    // Developer only: crash on purpose ("segv", "abort", "throw") one second into the run.
    std::string debugCrash;
};

struct ParseResult {
    Options options;
    std::string error;  // empty when the arguments are valid
};

ParseResult parseCommandLine(const std::vector<std::string>& args);
std::string usage();
std::string versionText();

}  // namespace wf::app
