// The game's purse as the ad layer sees it: rewards (coin videos, coin pop-ups) pay into it.
// The app installs the game's purse; without one a reward pays nothing and says so in the log.
#pragma once

#include <string>

#include "platform/core/Log.h"
#include "platform/core/Port.h"

namespace wf {

namespace ads {

class CoinPort {
public:
    virtual ~CoinPort() = default;
    // Adds `coins` (> 0) to the player's balance.
    virtual void addCoins(int coins) {
        log::error("ads: no purse is installed; a reward of " + std::to_string(coins) +
                   " coins is not paid");
    }
};

}  // namespace ads

}  // namespace wf
