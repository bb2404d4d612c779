// The designer-edited settings asset: input mode, frame-rate target, layer and tag names, and
// the shared effect templates and sound clips.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/core/Fields.h"
#include "platform/core/Object.h"

namespace wf {

class C_Settings : public Asset {
public:
    bool isMobileController = false;
    int targetFrameRate = 60;
    // Templates. The skidmark manager template is an object carrying a C_Skidmarks (held as an
    // object so the data library stays below the vehicle library).
    Ref<GameObject> SkidmarksManager;
    Ref<GameObject> collisionParticles;
    Ref<GameObject> speedingParticles;
    Ref<GameObject> wheelParticles;
    Ref<GameObject> boostParticles;
    std::shared_ptr<AudioClip> engineClip;
    std::shared_ptr<AudioClip> engineStartClip;
    std::shared_ptr<AudioClip> boostClip;
    std::shared_ptr<AudioClip> wheelSkidClip;
    std::shared_ptr<AudioClip> windClip;
    std::vector<std::shared_ptr<AudioClip>> crashClip;
    std::shared_ptr<AudioClip> purchaseClip;
    std::shared_ptr<AudioClip> countingPointsAudioClip;
    std::shared_ptr<AudioClip> labelSlideAudioClip;
    std::string playerTag = "Player";
    std::string playerLayer = "PlayerVehicle";
    std::string obstacleLayer = "Obstacle";
    std::string wheelColliderLayer = "WheelCollider";

    void visitFields(FieldVisitor& v) override;

    // The asset at "ScriptableObjects/C_Settings"; nothing when it cannot be loaded, in which
    // case the next access tries again.
    static C_Settings* Instance();
    static void ForgetInstance();

private:
    bool anyTemplate() const;
    bool hadTemplates_ = false;
};

}  // namespace wf
