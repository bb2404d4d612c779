// A burst of coins for a claimed reward: each child flies out from the effect's centre to where
// the scene put it, then fades. Plays every time the object is shown.
#pragma once

#include "platform/core/Object.h"

namespace wf {

class CoinBurst : public wf::Component {
    WF_COMPONENT(CoinBurst)
public:
    float FlyTime = 0.6f;    // seconds from the centre to a coin's place
    float FadeAfter = 0.8f;  // seconds from the start until the coins fade
    float FadeTime = 0.5f;

    void visitFields(wf::FieldVisitor& v) override;
    void onEnable() override;
    void onDisable() override;
};

}  // namespace wf
