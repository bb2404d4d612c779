// The configuration asset the remote reader writes into, for the targets that read documents.
#pragma once

#include <memory>

#include "ads/Ad_Configs.h"
#include "platform/data/Assets.h"

namespace wf::fuzz {

// The game's instance, with the values of a fresh run: the reset leaves the pools that
// documents append to alone, so they are emptied here or they would grow with every input.
inline Ad_Configs& freshAdConfigs() {
    static const std::shared_ptr<Ad_Configs> keep = [] {
        assets::setRoot(WF_FUZZ_ASSETS);
        return Ad_Configs::Instance();
    }();
    keep->GiftBoxCoinsList.clear();
    keep->AdPriorityList = {1, 1, 1};
    keep->InitValues();
    return *keep;
}

}  // namespace wf::fuzz
