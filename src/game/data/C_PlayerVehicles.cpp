#include "game/data/C_PlayerVehicles.h"

#include "platform/data/Assets.h"

namespace wf {
namespace {
std::shared_ptr<C_PlayerVehicles>& cached() {
    static std::shared_ptr<C_PlayerVehicles> s;
    return s;
}
}  // namespace

C_PlayerVehicles* C_PlayerVehicles::Instance() {
    auto& c = cached();
    // Templates live in the engine's template store; a catalogue loaded under an earlier engine
    // points at nothing and is loaded again.
    if (c && !c->vehicles.empty() && !c->vehicles.front().carController) c.reset();
    if (!c) {
        assets::forget("ScriptableObjects/C_PlayerVehicles");
        c = assets::load<C_PlayerVehicles>("ScriptableObjects/C_PlayerVehicles");
    }
    return c.get();
}

void C_PlayerVehicles::ForgetInstance() {
    cached().reset();
}

}  // namespace wf
