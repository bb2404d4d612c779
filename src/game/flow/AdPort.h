// The ad layer as the game flow sees it: page and action rules, rewarded videos, toasts and the
// privacy page. The app installs the port that forwards to the ad manager; tests install a
// scripted one. Without a port there are no ads: available() is false and every call does
// nothing.
#pragma once

#include <functional>
#include <string>

#include "ads/AdEnums.h"
#include "platform/core/Port.h"

namespace wf::flow {

using PageType = AdManagerEnums::PageType;
using Actiontype = AdManagerEnums::Actiontype;

class AdPort {
public:
    virtual ~AdPort() = default;
    // The ad layer is there.
    virtual bool available() { return false; }
    virtual void runPage(PageType /*page*/, int /*lvlNo*/, int /*score*/) {}
    virtual void runAction(Actiontype /*action*/, int /*lvlNo*/, int /*score*/) {}
    // The callback gets true for a video watched to the end; it may never be called.
    virtual void showRewardVideoWithCallback(std::function<void(bool)> /*callback*/) {}
    virtual void showToast(const std::string& /*text*/) {}
    virtual void privacyPolicyClick() {}
};

// A page or an action of the session, for the ad layer's rules.
inline void adPage(PageType page, int lvlNo) {
    AdPort& ads = Port<AdPort>::get();
    if (ads.available()) ads.runPage(page, lvlNo, 0);
}
inline void adAction(Actiontype action, int lvlNo) {
    AdPort& ads = Port<AdPort>::get();
    if (ads.available()) ads.runAction(action, lvlNo, 0);
}

}  // namespace wf::flow
