#include "game/flow/Settingspage.h"

#include <cctype>
#include <string>

#include "game/data/PrefKeys.h"
#include "game/flow/AdPort.h"
#include "game/flow/WindowSettings.h"
#include "platform/audio/AudioListener.h"
#include "platform/core/Log.h"
#include "platform/core/Routine.h"
#include "platform/input/Input.h"
#include "platform/prefs/Prefs.h"
#include "platform/render/RenderSystem.h"
#include "presentation/SoundManager.h"

namespace wf {

bool Settingspage::muted() {
    return prefs::getString(PrefKeys::Mutestatus) == "false";
}

void Settingspage::setMuted(bool muted) {
    prefs::setString(PrefKeys::Mutestatus, muted ? "false" : "true");
    AudioListener::setVolume(muted ? 0.0f : 1.0f);
}

void Settingspage::applyStoredSettings() {
    AudioListener::setVolume(muted() ? 0.0f : 1.0f);
    if (muted()) log::info("settings: the game starts muted");
}

void Settingspage::onEnable() {
    Soundstatus();
    Qualitystatus();
    Fullscreenstatus();
    input::onBack(this, [this] {
        Backbuttonclicked();
        return true;
    });
}

void Settingspage::onDisable() {
    input::removeBackHandler(this);
}

void Settingspage::Soundstatus() {
    if (Soundonbtn) Soundonbtn->setActive(false);
    if (Soundoffbtn) Soundoffbtn->setActive(false);
    if (prefs::getString(PrefKeys::Mutestatus) == "false") {
        if (Soundoffbtn) Soundoffbtn->setActive(true);
        AudioListener::setVolume(0.0f);
    } else {
        if (Soundonbtn) Soundonbtn->setActive(true);
        AudioListener::setVolume(1.0f);
    }
}

void Settingspage::Soundonbuttonclicked() {
    setMuted(true);
    Soundstatus();
    playButtonSound();
}

void Settingspage::Soundoffbuttonclicked() {
    setMuted(false);
    Soundstatus();
    playButtonSound();
}

namespace {
constexpr const char* kQualityChoices[] = {"auto", "low", "medium", "high"};

// The stored choice; anything unknown reads as automatic.
int storedQualityChoice() {
    const std::string q = prefs::getString(PrefKeys::Quality, "auto");
    for (int i = 0; i < 4; ++i)
        if (q == kQualityChoices[i]) return i;
    return 0;
}
}  // namespace

void Settingspage::Qualitystatus() {
    if (!Qualitylabel) return;
    std::string name = kQualityChoices[storedQualityChoice()];
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    Qualitylabel->text = "QUALITY: " + name;
}

void Settingspage::Qualitybuttonclicked() {
    const char* next = kQualityChoices[(storedQualityChoice() + 1) % 4];
    prefs::setString(PrefKeys::Quality, next);
    if (render::RenderSystem* r = render::RenderSystem::instance()) {
        render::Quality q;
        if (render::parseQuality(next, q))
            r->setQuality(q);
        else
            r->setAutomaticQuality();
    }
    Qualitystatus();
    playButtonSound();
}

void Settingspage::Fullscreenstatus() {
    if (Fullscreenlabel)
        Fullscreenlabel->setText(windowsettings::fullscreen() ? "FULL SCREEN: ON"
                                                              : "FULL SCREEN: OFF");
}

void Settingspage::Fullscreenbuttonclicked() {
    windowsettings::setFullscreen(!windowsettings::fullscreen());
    Fullscreenstatus();
    playButtonSound();
}

void Settingspage::Privacybuttonclicked() {
    playButtonSound();
    if (Port<flow::AdPort>::get().available()) Port<flow::AdPort>::get().privacyPolicyClick();
}

void Settingspage::Backbuttonclicked() {
    // A second press while it slides out would stack another close.
    input::removeBackHandler(this);
    playButtonSound();
    if (Anim) Anim->setTrigger("Out");
    Ref<GameObject> page(&gameObject());
    invoke(
        [page] {
            if (page) page->setActive(false);
        },
        0.25f);
}

}  // namespace wf
