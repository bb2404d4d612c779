#include "game/flow/C_UIController.h"

#include "game/data/PrefKeys.h"
#include "platform/core/Math.h"
#include "platform/core/Routine.h"
#include "platform/core/Time.h"
#include "platform/prefs/Prefs.h"

namespace wf {

void C_UIController::awake() {
    button = getComponent<ui::Button>();
}

void C_UIController::onEnable() {
    if (prefs::getInt(PrefKeys::ShowHint, 0) == 0 && HintObj) HintObj->setActive(true);
}

void C_UIController::onPointerDown(const ui::PointerEventData&) {
    pressing = true;
    prefs::setInt(PrefKeys::ShowHint, 1);
    Ref<GameObject> hint = HintObj;
    invoke(
        [hint] {
            if (prefs::getInt(PrefKeys::ShowHint, 0) == 1 && hint) hint->setActive(false);
        },
        2.0f);
}

void C_UIController::onPointerUp(const ui::PointerEventData&) {
    pressing = false;
}

void C_UIController::update() {
    if (button && !button->interactable) {
        input = 0;
        pressing = false;
        return;
    }
    input += (pressing ? 3.0f : -3.0f) * time::deltaTime();
    input = clamp01(input);
}

void C_UIController::onDisable() {
    pressing = false;
    input = 0;
}

}  // namespace wf
