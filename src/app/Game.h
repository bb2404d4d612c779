// Boots the engine and its systems for a run of the game, in a window or headless.
#pragma once

#include "app/CommandLine.h"

namespace wf::app {

// Default data directory: $XDG_DATA_HOME/wreckfield, else ~/.local/share/wreckfield.
std::string defaultDataDir();
// Runs the game to the end; returns the process exit code.
int runGame(const Options& options);

}  // namespace wf::app
