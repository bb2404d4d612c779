#include "game/flow/ResultBadges.h"

#include "game/data/PrefKeys.h"
#include "game/flow/C_GameManager.h"
#include "platform/core/Time.h"
#include "platform/prefs/Prefs.h"
#include "platform/ui/EventSystem.h"

namespace wf {

namespace {
void show(Ref<GameObject>& o, bool on) {
    if (GameObject* go = o.get())
        if (go->activeSelf() != on) go->setActive(on);
}
}  // namespace

void ResultBadges::update() {
    C_GameManager* gm = C_GameManager::Instance();
    if (!gm) return;
    if (gm->gameStarted) {
        if (!inRun_) {
            inRun_ = true;
            pending_ = false;
            const std::string key = PrefKeys::highestDistance(C_GameManager::Currenthemenumber);
            bestAtStart_ = prefs::hasKey(key) ? prefs::getFloat(key, 0.0f) : -1.0f;
            show(NewBest, false);
            show(ThemeComplete, false);
        }
        return;
    }
    if (inRun_) {
        // The run has just ended: the best and the unlock are saved by now.
        inRun_ = false;
        newBest_ = gm->distance > 0.0f && gm->distance > bestAtStart_;
        completed_ = gm->gameCompleted;
        pending_ = newBest_ || completed_;
        waited_ = 0.0f;
        if (completed_ && ThemeCompleteText) {
            // FinishGame has moved the theme number on to the unlocked theme.
            const int next = C_GameManager::Currenthemenumber;
            std::string name = next >= 1 && next <= static_cast<int>(ThemeNames.size())
                                   ? ThemeNames[static_cast<size_t>(next - 1)]
                                   : std::string("THE NEXT THEME");
            ThemeCompleteText->setText("THEME COMPLETE \u2014 " + name + " UNLOCKED");
        }
    }
    if (!pending_) return;
    GameObject* result = gm->finishMenu.get();
    // Held while an ad covers the screen: the wait starts again once it has closed.
    if (!result || !result->activeInHierarchy() || ui::pointerTakenByLayer()) {
        waited_ = 0.0f;
        return;
    }
    waited_ += time::unscaledDeltaTime();
    if (waited_ < ShowDelay) return;
    pending_ = false;
    show(NewBest, newBest_);
    // The banner hides itself after a while.
    show(ThemeComplete, completed_);
}

}  // namespace wf
