// The cross-promotion pages as the ad layer sees them: the menu ad. The promotion module installs
// its port; without one opening the menu ad does nothing.
#pragma once

#include "platform/core/Port.h"

namespace wf::ads {

class PromoPort {
public:
    virtual ~PromoPort() = default;
    virtual void openMenuAd() {}
};

}  // namespace wf::ads
