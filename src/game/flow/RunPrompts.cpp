/*
 * Decides each frame which of three HUD objects is on, from the state of the player's vehicle.
 * Outside a run all are hidden; during one, a stall timer, a boost timer and the car's boost flag
 * each drive one object. The launch and movement flags are cleared in onEnable alone, so they last
 * until the component is enabled again.
 */
#include "game/flow/RunPrompts.h"

#include "game/flow/C_GameManager.h"
#include "game/flow/C_InputManager.h"
#include "game/vehicle/C_CarController.h"
#include "platform/core/Time.h"
#include "platform/prefs/Prefs.h"

namespace wf {

namespace {
constexpr const char* kBoostPromptRunsKey = "BoostPromptRuns";
constexpr float kMovingSpeed = 8.0f;   // km/h: the vehicle has got going
constexpr float kStalledSpeed = 2.0f;  // km/h
constexpr float kStallDelay = 0.6f;    // s stopped before the prompt
constexpr float kBoostMinShown = 1.2f;
constexpr float kBoostMaxShown = 3.5f;

void show(Ref<GameObject>& o, bool on) {
    if (GameObject* go = o.get())
        if (go->activeSelf() != on) go->setActive(on);
}
}  // namespace

void RunPrompts::onEnable() {
    launchSeen_ = false;
    moved_ = false;
    stalledFor_ = 0.0f;
    boostShownFor_ = -1.0f;
    hideAll();
}

void RunPrompts::hideAll() {
    show(BoostPrompt, false);
    show(StallPrompt, false);
    show(SpeedLines, false);
}

void RunPrompts::update() {
    C_GameManager* gm = C_GameManager::Instance();
    C_CarController* car = gm ? gm->playerVehicle.get() : nullptr;
    if (!gm || !car || !gm->gameStarted) {
        hideAll();
        return;
    }
    const float dt = time::unscaledDeltaTime();

    // Stalled on the ramp: it had got going and has stopped before the lip.
    const bool onRamp = car->isControllable && !car->Islaunched;
    // A vehicle that has not yet reached 8 km/h is still setting off, not stalled. Afterwards, any
    // speed of 2 km/h or more restarts the stall timer.
    if (onRamp && car->speed >= kMovingSpeed) moved_ = true;
    if (onRamp && moved_ && car->speed < kStalledSpeed)
        stalledFor_ += dt;
    else
        stalledFor_ = 0.0f;
    show(StallPrompt, stalledFor_ >= kStallDelay);

    // The boost prompt: from the launch, held long enough to be read.
    if (car->Islaunched && !launchSeen_) {
        launchSeen_ = true;
        int shown = prefs::getInt(kBoostPromptRunsKey, 0);
        if (shown < BoostPromptRuns) {
            // Counted at the launch, so a run that never leaves the ramp uses up none.
            prefs::setInt(kBoostPromptRunsKey, shown + 1);
            boostShownFor_ = 0.0f;
        }
    }
    if (boostShownFor_ >= 0.0f) {
        boostShownFor_ += dt;
        // Boost held from 0.5 s still leaves the prompt up until 1.2 s; unheld, it goes at 3.5 s.
        // A crash or empty boost ends it at once.
        const bool done = car->isCrashed || car->boostTime <= 0.0f ||
                          boostShownFor_ >= kBoostMaxShown ||
                          (boostShownFor_ >= kBoostMinShown && C_InputManager::boostHeld());
        if (done) boostShownFor_ = -2.0f;  // once per run
        show(BoostPrompt, !done);
    } else {
        show(BoostPrompt, false);
    }

    show(SpeedLines, car->Isboosterapplied && !car->isCrashed);
}

}  // namespace wf
