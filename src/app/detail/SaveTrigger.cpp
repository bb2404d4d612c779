/*
 * Turns a press of the button, R or F5 into one call of ask_. Each way only sets asked_; the next
 * latched() clears it and makes the call, so several asks between two latches give one save. The
 * scene subscription hooks the buttons of each newly loaded scene and is dropped with the object,
 * as its handler holds this.
 */
#include "app/detail/SaveTrigger.h"

#include "ads/AdManager.h"
#include "game/flow/C_GameManager.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/ui/Button.h"

namespace wf::app::detail {

namespace {

constexpr const char* kSaveButton = "SaveReplay";

bool onResultScreen() {
    C_GameManager* gm = C_GameManager::Instance();
    return gm && !gm->gameStarted && gm->finishMenu && gm->finishMenu->activeInHierarchy();
}

}  // namespace

void toast(const std::string& text) {
    if (AdManager::instance) AdManager::instance->ShowToast(text);
    log::info("replay: " + text);
}

SaveTrigger::SaveTrigger(std::function<void()> ask) : ask_(std::move(ask)) {
    scenes::sceneLoaded().subscribe(this, [this](int) { hookButton(); });
}

SaveTrigger::~SaveTrigger() {
    scenes::sceneLoaded().unsubscribe(this);
}

void SaveTrigger::latched(const Frame& f) {
    if (asked_) {
        // Cleared before the call, so an ask raised while ask_ runs is kept for the next latch.
        asked_ = false;
        ask_();
    }
    const bool key = f.keyPressed[static_cast<int>(input::Key::R)] ||
                     f.keyPressed[static_cast<int>(input::Key::F5)];
    if (key && onResultScreen()) asked_ = true;  // answered at the next latch, like the button
}

void SaveTrigger::hookButton() {
    for (ui::Button* b : findObjectsOfType<ui::Button>(true))
        if (b->gameObject().name() == kSaveButton)
            b->onClick.addListener([this] { asked_ = true; });
}

}  // namespace wf::app::detail
