#include "game/flow/ResultBadges.h"

#include "game/data/PrefKeys.h"
#include "game/flow/C_GameManager.h"
#include "platform/core/Time.h"
#include "platform/prefs/Prefs.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/RectTransform.h"

namespace wf {

namespace {
constexpr float kAfterCover = 0.1f;  // s after an ad or popup over the result screen closes

void show(Ref<GameObject>& o, bool on) {
    if (GameObject* go = o.get())
        if (go->activeSelf() != on) go->setActive(on);
}

// An ad over the screen, or a popup over the result screen: its middle belongs to something
// else.
bool covered(const GameObject& result) {
    if (ui::pointerTakenByLayer()) return true;
    const auto* rect = result.getComponent<ui::RectTransform>();
    if (!rect) return false;
    GameObject* hit = ui::raycast(rect->screenCenter());
    return hit && !hit->transform().isChildOf(&result.transform());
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
            bannerLeft_ = 0.0f;
            wasCovered_ = false;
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
    GameObject* result = gm->finishMenu.get();
    const bool inView = result && result->activeInHierarchy() && !covered(*result);
    const float dt = time::unscaledDeltaTime();
    if (bannerLeft_ > 0.0f && inView) {
        bannerLeft_ -= dt;
        if (bannerLeft_ <= 0.0f) show(ThemeComplete, false);
    }
    // Shown and then covered (the level's ad comes a moment after the result screen): they go
    // and arrive again once the screen is back in view.
    const bool shown =
        (NewBest && NewBest->activeSelf()) || (ThemeComplete && ThemeComplete->activeSelf());
    if (!pending_ && shown && !inView && result && result->activeInHierarchy()) {
        newBest_ = NewBest && NewBest->activeSelf();
        completed_ = ThemeComplete && ThemeComplete->activeSelf();  // a banner gone stays gone
        show(NewBest, false);
        show(ThemeComplete, false);
        bannerLeft_ = 0.0f;
        pending_ = true;
        waited_ = 0.0f;
    }
    if (!pending_) return;
    // Held while something covers the screen; once it has closed they come at once, as the
    // rows have had their time to arrive.
    if (!inView) {
        waited_ = 0.0f;
        if (result && result->activeInHierarchy()) wasCovered_ = true;
        return;
    }
    waited_ += dt;
    if (waited_ < (wasCovered_ ? kAfterCover : ShowDelay)) return;
    pending_ = false;
    show(NewBest, newBest_);
    show(ThemeComplete, completed_);
    bannerLeft_ = completed_ ? BannerSeconds : 0.0f;
}

}  // namespace wf
