// Boots the engine and its systems for a run of the game, in a window or headless.
#pragma once

#include "app/CommandLine.h"
#include "platform/core/Engine.h"

namespace wf::app {

// Default data directory: $XDG_DATA_HOME/wreckfield, else ~/.local/share/wreckfield.
std::string defaultDataDir();
// The assets of an installed game (share/wreckfield/assets beside its bin folder), else the source
// tree's.
std::string defaultAssetsDir();
// The engine's settings for these options (data and assets folders resolved).
EngineConfig engineConfig(const Options& options);
// Runs the game to the end; returns the process exit code.
int runGame(const Options& options);

}  // namespace wf::app
