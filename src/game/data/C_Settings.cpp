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
    v.field("playerTag", playerTag);
    v.field("playerLayer", playerLayer);
    v.field("obstacleLayer", obstacleLayer);
    v.field("wheelColliderLayer", wheelColliderLayer);
}

C_Settings* C_Settings::Instance() {
    auto& c = cached();
    if (!c) c = assets::load<C_Settings>("ScriptableObjects/C_Settings");
    return c.get();
}

void C_Settings::ForgetInstance() { cached().reset(); }

}  // namespace wf
