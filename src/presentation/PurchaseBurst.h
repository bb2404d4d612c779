// The small celebration of a purchase (a vehicle, an upgrade): the bought item's button pops
// and a ring of sparks bursts out of it, with the purchase sound. One burst per screen, moved
// onto whatever was bought; its sparks are images made by the scene, hidden at rest.
//
//   PurchaseBurst::Celebrate(&upgradeButton);  // nothing when no burst is on screen
#pragma once

#include <memory>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/core/Object.h"

namespace wf {

class PurchaseBurst : public Component {
    WF_COMPONENT(PurchaseBurst)
public:
    // The sparks, children of one full-screen layer.
    std::vector<Ref<GameObject>> Sparks;
    float Seconds = 0.6f;  // unscaled
    float Reach = 170.0f;  // canvas units the sparks fly out

    void visitFields(FieldVisitor& v) override {
        v.field("Sparks", Sparks);
        v.field("Seconds", Seconds);
        v.field("Reach", Reach);
    }
    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void lateUpdate() override;

    // Plays the burst on `item` with the burst that is on screen, if any.
    static void Celebrate(GameObject* item);
    void Play(GameObject* item);
    bool playing() const { return left_ > 0.0f; }

private:
    static inline PurchaseBurst* onScreen_ = nullptr;
    void rest();

    std::shared_ptr<AudioClip> sound_;
    Ref<GameObject> item_;
    Vec3 itemScale_{1, 1, 1};
    Vec2 centre_;
    float left_ = 0.0f;
};

}  // namespace wf
