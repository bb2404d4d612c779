/*
 * Loads the settings asset on first use and keeps one shared copy in cached(), which Instance()
 * hands out as a bare pointer. Each access first checks whether the templates have died with their
 * engine, and if so drops the copy and loads another. A pointer from an earlier call may then
 * dangle, so it should be fetched afresh.
 */
#include "game/data/C_Settings.h"

#include "platform/data/Assets.h"

namespace wf {
namespace {
std::shared_ptr<C_Settings>& cached() {
    static std::shared_ptr<C_Settings> s;
    return s;
}
}  // namespace

void C_Settings::visitFields(FieldVisitor& v) {
    v.field("isMobileController", isMobileController);
    v.field("targetFrameRate", targetFrameRate);
    v.field("SkidmarksManager", SkidmarksManager);
    v.field("collisionParticles", collisionParticles);
    v.field("speedingParticles", speedingParticles);
    v.field("wheelParticles", wheelParticles);
    v.field("boostParticles", boostParticles);
    v.field("engineClip", engineClip);
    v.field("engineStartClip", engineStartClip);
    v.field("boostClip", boostClip);
    v.field("wheelSkidClip", wheelSkidClip);
    v.field("windClip", windClip);
    v.field("crashClip", crashClip);
    v.field("purchaseClip", purchaseClip);
    v.field("countingPointsAudioClip", countingPointsAudioClip);
    v.field("labelSlideAudioClip", labelSlideAudioClip);
    v.field("playerTag", playerTag);
    v.field("playerLayer", playerLayer);
    v.field("obstacleLayer", obstacleLayer);
    v.field("wheelColliderLayer", wheelColliderLayer);
}

// The sound clips do not count: they are held by shared_ptr and so outlive an engine.
bool C_Settings::anyTemplate() const {
    return SkidmarksManager || collisionParticles || speedingParticles || wheelParticles ||
           boostParticles;
}

C_Settings* C_Settings::Instance() {
    auto& c = cached();
    // Templates live in the engine's template store; settings loaded under an earlier engine
    // point at nothing and are loaded again.
    if (c && c->hadTemplates_ && !c->anyTemplate()) c.reset();
    if (!c) {
        assets::forget("ScriptableObjects/C_Settings");
        c = assets::load<C_Settings>("ScriptableObjects/C_Settings");
        // Remembered because settings that name no template at all would otherwise look stale and
        // be loaded again at every access.
        if (c) c->hadTemplates_ = c->anyTemplate();
    }
    return c.get();
}

void C_Settings::ForgetInstance() {
    cached().reset();
}

}  // namespace wf
