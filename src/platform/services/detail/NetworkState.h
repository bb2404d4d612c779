// State of the two simulated networks, kept in the running ad services so that a new engine
// starts from a clean slate.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/services/Network1.h"
#include "platform/services/Network2.h"

namespace wf::services {
class AdServices;
}

namespace wf::services::detail {

struct Network1State {
    bool mainThreadEvents = false;
    bool initialized = false;
    bool initializing = false;
    net1::RequestConfiguration requestConfig;
};

struct Network2State {
    bool initialized = false;
    std::string appKey;
    std::vector<net2::AdUnit> units;
    bool trackNetworkState = false;
    bool paused = false;

    bool interstitialLoading = false;
    bool interstitialReady = false;

    uint64_t rewardedTimer = 0;
    bool rewardedFetching = false;
    bool rewardedAvailable = false;

    uint64_t bannerLoad = 0;
    uint64_t bannerSlot = 0;
    bool bannerLoaded = false;
    bool bannerVisible = false;

    int nextInstance = 1;
};

// Network 2 fetches its next rewarded video (after init, after a show, after a failed fetch).
void network2FetchRewarded(AdServices& s);
// The landing screen opened by a tap on network 2's banner.
void network2BannerTapped(AdServices& s);

}  // namespace wf::services::detail
