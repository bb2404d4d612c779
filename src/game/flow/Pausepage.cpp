#include "game/flow/Pausepage.h"

#include "game/flow/C_GameManager.h"
#include "game/flow/LoadingPage.h"
#include "game/flow/Settingspage.h"
#include "platform/audio/AudioListener.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/input/AppState.h"
#include "platform/input/Input.h"
#include "platform/ui/EventSystem.h"
#include "presentation/SoundManager.h"

namespace wf {

void Pausepage::onEnable() {
    input::onBack(this, [this] {
        if (paused_) {
            Resumebuttonclicked();
            return true;
        }
        return Pause();
    });
    input::appStateChanged().subscribe(this, [this](input::AppState s) {
        if (s == input::AppState::Background) Pause();
    });
}

void Pausepage::onDisable() {
    input::removeBackHandler(this);
    input::appStateChanged().unsubscribe(this);
    if (paused_) resume();
}

void Pausepage::start() {
    if (Page) Page->setActive(false);
    if (!openGarageAfterLoad) return;
    openGarageAfterLoad = false;
    // After the main menu the scene opens on its own.
    invoke(
        [] {
            C_GameManager* gm = C_GameManager::Instance();
            if (!gm) return;
            gm->OpenMenu(gm->vehicleSelectMenu.get());
            gm->Upgradeclicked();
        },
        1.05f);
}

bool Pausepage::canPause() const {
    const C_GameManager* gm = C_GameManager::instance.get();
    if (!gm) gm = findObjectOfType<C_GameManager>();
    if (!gm || !gm->gameStarted) return false;
    if (!gm->gameMenu || !gm->gameMenu->activeInHierarchy()) return false;
    // An ad on screen has the game stopped already and its own close control.
    if (ui::pointerTakenByLayer()) return false;
    // So has the quit question, which starts the game again when it is answered: a pause over
    // it would keep its stop and hand back a game that never goes on.
    return time::timeScale() != 0.0f;
}

bool Pausepage::Pause() {
    if (paused_ || !canPause()) return false;
    paused_ = true;
    savedScale_ = time::timeScale();
    savedAudioPause_ = AudioListener::paused();
    time::setTimeScale(0.0f);
    AudioListener::setPause(true);
    if (Page) Page->setActive(true);
    showSound();
    return true;
}

void Pausepage::update() {
    if (!paused_) {
        if (input::pausePressed()) Pause();
        return;
    }
    if (input::pausePressed()) {
        Resumebuttonclicked();
        return;
    }
    // An ad that closed while the screen was up sets the game running again: stop it again.
    if (time::timeScale() != 0.0f && !ui::pointerTakenByLayer()) time::setTimeScale(0.0f);
}

void Pausepage::resume() {
    paused_ = false;
    time::setTimeScale(savedScale_);
    AudioListener::setPause(savedAudioPause_);
    if (Page) Page->setActive(false);
}

void Pausepage::Resumebuttonclicked() {
    if (!paused_) return;
    playButtonSound();
    resume();
}

void Pausepage::reloadTheme() {
    C_GameManager* gm = C_GameManager::Instance();
    if (!gm || !gm->_loadingpage) {
        log::error("Pausepage: no loading page; the level is not reloaded");
        return;
    }
    // The run is given up: no result, nothing paid.
    gm->gameStarted = false;
    LoadingPage::Levelname = "Theme" + std::to_string(C_GameManager::Currenthemenumber);
    gm->_loadingpage->gameObject().setActive(true);
    gm->_loadingpage->Gotolevel();
}

void Pausepage::Restartbuttonclicked() {
    if (!paused_) return;
    playButtonSound();
    resume();
    reloadTheme();
}

void Pausepage::Garagebuttonclicked() {
    if (!paused_) return;
    playButtonSound();
    resume();
    openGarageAfterLoad = true;
    reloadTheme();
}

void Pausepage::showSound() {
    const bool muted = Settingspage::muted();
    if (Soundonbtn) Soundonbtn->setActive(!muted);
    if (Soundoffbtn) Soundoffbtn->setActive(muted);
}

void Pausepage::Soundonbuttonclicked() {
    Settingspage::setMuted(true);
    showSound();
    playButtonSound();
}

void Pausepage::Soundoffbuttonclicked() {
    Settingspage::setMuted(false);
    showSound();
    playButtonSound();
}

}  // namespace wf
