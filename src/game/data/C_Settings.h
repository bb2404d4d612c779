// The designer-edited settings asset: input mode, frame-rate target, layer and tag names, and
// the shared effect templates and sound clips.
#pragma once

#include <memory>
#include <string>

#include "platform/core/Fields.h"

namespace wf {

class C_Settings : public Asset {
public:
    bool isMobileController = false;
    int targetFrameRate = 60;
    std::string playerTag = "Player";
    std::string playerLayer = "PlayerVehicle";
    std::string obstacleLayer = "Obstacle";
    std::string wheelColliderLayer = "WheelCollider";

    void visitFields(FieldVisitor& v) override;

    // The asset at "ScriptableObjects/C_Settings"; nothing when it cannot be loaded, in which
    // case the next access tries again.
    static C_Settings* Instance();
    static void ForgetInstance();
};

}  // namespace wf
