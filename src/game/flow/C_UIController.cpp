#include "game/flow/C_UIController.h"

#include "game/data/PrefKeys.h"
#include "platform/core/Math.h"
#include "platform/core/Routine.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/prefs/Prefs.h"
#include "platform/ui/EventSystem.h"

namespace wf {

void C_UIController::awake() {
    button = getComponent<ui::Button>();
}

void C_UIController::onEnable() {
    if (prefs::getInt(PrefKeys::ShowHint, 0) == 0 && HintObj) HintObj->setActive(true);
}

void C_UIController::onPointerDown(const ui::PointerEventData&) {
    pointerHolds_ = true;
    pressing = true;
    pressed();
}

void C_UIController::pressed() {
    prefs::setInt(PrefKeys::ShowHint, 1);
    Ref<GameObject> hint = HintObj;
    invoke(
        [hint] {
            if (prefs::getInt(PrefKeys::ShowHint, 0) == 1 && hint) hint->setActive(false);
        },
        2.0f);
}

void C_UIController::onPointerUp(const ui::PointerEventData&) {
    pointerHolds_ = false;
    pressing = false;
}

void C_UIController::step() {
    const int64_t frame = time::frameCount();
    if (steppedFrame_ == frame) return;
    steppedFrame_ = frame;
    if (button && !button->interactable) {
        input = 0;
        pressing = false;
        pointerHolds_ = false;
        return;
    }
    // The gas keys, like the pointer, do not reach the pedal under an ad or a form that covers
    // the screen: a phone's player could not touch it, and would not see the car drive.
    const bool keys = !ui::pointerTakenByLayer();
    if (keys && input::gasPressed() && !pointerHolds_) pressed();
    pressing = pointerHolds_ || (keys && input::gasHeld());
    // The frame's scaled time, also when a physics step asks first.
    const float dt = time::unscaledDeltaTime() * time::timeScale();
    input += (pressing ? 3.0f : -3.0f) * dt;
    input = clamp01(input);
}

void C_UIController::update() {
    step();
}

void C_UIController::onDisable() {
    pointerHolds_ = false;
    pressing = false;
    input = 0;
}

}  // namespace wf
