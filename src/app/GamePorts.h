// The ports the app installs for a game's run, joining modules that may not include each other:
// the ad layer pays rewards into the game's purse, the game flow reaches the ad manager.
// Installed while the object lives.
#pragma once

#include <memory>

namespace wf::app {

class GamePorts {
public:
    GamePorts();
    ~GamePorts();
    GamePorts(const GamePorts&) = delete;
    GamePorts& operator=(const GamePorts&) = delete;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace wf::app
