#include "game/flow/C_InputManager.h"

#include "game/data/C_Settings.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Focus.h"

namespace wf {
namespace {
bool mobileControls() {
    C_Settings* s = C_Settings::Instance();
    return s && s->isMobileController;
}
}  // namespace

C_InputManager* C_InputManager::Instance() {
    if (!instance) instance = findObjectOfType<C_InputManager>();
    return instance.get();
}

void C_InputManager::awake() {
    if (!C_Settings::Instance())
        log::error("C_InputManager: no settings asset; the keyboard drives the gas");
    if (!mobileControls() && gas) GameObject::destroy(&gas->gameObject());
    // Space and Up drive while the pedal is on screen; the menus' focus keys wait.
    else if (gas)
        ui::focus::setBlocker(&gas->gameObject());
}

void C_InputManager::onDisable() {
    if (gas) ui::focus::setBlocker(nullptr);
}

float C_InputManager::sample() {
    const int64_t frame = time::frameCount();
    if (sampledFrame_ == frame) return motorInput;
    sampledFrame_ = frame;
    if (mobileControls()) {
        if (gas) gas->step();
        motorInput = gas ? gas->input : 0.0f;
    } else {
        motorInput = ui::pointerTakenByLayer() ? 0.0f : input::axis("Vertical");
    }
    return motorInput;
}

bool C_InputManager::boostHeld() {
    // A hold that an ad on screen took is not a hold of the screen, nor is a held key under it.
    return (input::pointerHeld() || input::gasHeld()) && !ui::pointerTakenByLayer();
}

void C_InputManager::update() {
    sample();
}

}  // namespace wf
