/*
 * Keeps the player's settings in the preference store and carries them to the audio mixer, the
 * renderer and the window. The static functions own the stored sound state and volumes, so other
 * screens can use them without a page. On the page, a settings button changes the value, refreshes
 * its caption from the current state and then plays the click. onEnable refreshes all captions and
 * takes the back key, which is given up on hiding or at the first press of back.
 */
#include "game/flow/Settingspage.h"

#include <algorithm>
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

namespace {

// By rule the switch sets the listener volume; the mix's mute also silences the sounds that
// ignore the listener volume (the result screen's counting), so a muted game is silent.
void applyMute(bool muted) {
    AudioListener::setVolume(muted ? 0.0f : 1.0f);
    AudioMixer::setMuted(muted);
}

const char* volumeKey(AudioBus bus) {
    return bus == AudioBus::Music ? PrefKeys::MusicVolume : PrefKeys::EffectsVolume;
}

void showVolume(const Ref<ui::Text>& label, const char* name, int percent) {
    if (label) label->text = std::string(name) + " " + std::to_string(percent) + "%";
}

}  // namespace

// The stored text answers "is sound on", so it is the reverse of this result: "false" means muted,
// and any other text means sound is on.
bool Settingspage::muted() {
    return prefs::getString(PrefKeys::Mutestatus) == "false";
}

void Settingspage::setMuted(bool muted) {
    prefs::setString(PrefKeys::Mutestatus, muted ? "false" : "true");
    applyMute(muted);
}

// Limits what is returned but leaves the store as it is: a stored 130 gives 100 and -5 gives 0,
// with an error logged on such a read.
int Settingspage::volumePercent(AudioBus bus) {
    int percent = prefs::getInt(volumeKey(bus), 100);
    if (percent < 0 || percent > 100) {
        log::error(std::string("settings: the stored ") + volumeKey(bus) + " " +
                   std::to_string(percent) + " is not a volume; it plays at " +
                   (percent < 0 ? "0" : "100"));
        return percent < 0 ? 0 : 100;
    }
    return percent;
}

// The clamp is what lets the step buttons overshoot at either end. The mixer takes a fraction, so
// 80 percent is sent as 0.8.
void Settingspage::setVolumePercent(AudioBus bus, int percent) {
    percent = std::clamp(percent, 0, 100);
    prefs::setInt(volumeKey(bus), percent);
    AudioMixer::setBusVolume(bus, percent / 100.0f);
}

// Volumes are set even when the game is muted, so turning sound on later brings back the player's
// own levels.
void Settingspage::applyStoredSettings() {
    applyMute(muted());
    for (AudioBus bus : {AudioBus::Music, AudioBus::Effects})
        AudioMixer::setBusVolume(bus, volumePercent(bus) / 100.0f);
    if (muted()) log::info("settings: the game starts muted");
}

void Settingspage::onEnable() {
    Soundstatus();
    Volumestatus();
    Qualitystatus();
    Fullscreenstatus();
    input::onBack(this, [this] {
        Backbuttonclicked();
        return true;
    });
}

// The handler captures this page, so it must not outlive the time the page is shown.
void Settingspage::onDisable() {
    input::removeBackHandler(this);
}

// Hides both buttons before showing one, so they never stay visible together. It also applies the
// state, so calling it is more than a redraw.
void Settingspage::Soundstatus() {
    if (Soundonbtn) Soundonbtn->setActive(false);
    if (Soundoffbtn) Soundoffbtn->setActive(false);
    if (prefs::getString(PrefKeys::Mutestatus) == "false") {
        if (Soundoffbtn) Soundoffbtn->setActive(true);
        applyMute(true);
    } else {
        if (Soundonbtn) Soundonbtn->setActive(true);
        applyMute(false);
    }
}

// This button is visible while sound is on, so pressing it mutes. The click comes after the change
// and falls under the mute.
void Settingspage::Soundonbuttonclicked() {
    setMuted(true);
    Soundstatus();
    playButtonSound();
}

// Unmutes before the click is played, so the press can be heard.
void Settingspage::Soundoffbuttonclicked() {
    setMuted(false);
    Soundstatus();
    playButtonSound();
}

void Settingspage::Volumestatus() {
    showVolume(Musiclabel, "MUSIC", volumePercent(AudioBus::Music));
    showVolume(Effectslabel, "EFFECTS", volumePercent(AudioBus::Effects));
}

namespace {
// A tenth of the way, landing on whole tenths from wherever the stored value sits.
int stepped(int percent, int direction) {
    // From 85, up gives (8 + 1) * 10 = 90 and down gives (94 / 10 - 1) * 10 = 80. Adding 9 makes
    // the downward division round up, so 85 does not skip to 70. From 100 up gives 110 and from 0
    // down gives -10; setVolumePercent pulls both back into range.
    return direction > 0 ? (percent / 10 + 1) * 10 : ((percent + 9) / 10 - 1) * 10;
}
}  // namespace

void Settingspage::Musicdownclicked() {
    setVolumePercent(AudioBus::Music, stepped(volumePercent(AudioBus::Music), -1));
    Volumestatus();
    playButtonSound();
}

void Settingspage::Musicupclicked() {
    setVolumePercent(AudioBus::Music, stepped(volumePercent(AudioBus::Music), 1));
    Volumestatus();
    playButtonSound();
}

void Settingspage::Effectsdownclicked() {
    setVolumePercent(AudioBus::Effects, stepped(volumePercent(AudioBus::Effects), -1));
    Volumestatus();
    playButtonSound();
}

void Settingspage::Effectsupclicked() {
    setVolumePercent(AudioBus::Effects, stepped(volumePercent(AudioBus::Effects), 1));
    Volumestatus();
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
    // toupper is undefined for negative values other than EOF, hence the cast through unsigned
    // char.
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    Qualitylabel->text = "QUALITY: " + name;
}

void Settingspage::Qualitybuttonclicked() {
    // The remainder wraps "high" (3) back to "auto" (0). An unknown stored text counts as 0, so
    // the next press gives "low".
    const char* next = kQualityChoices[(storedQualityChoice() + 1) % 4];
    prefs::setString(PrefKeys::Quality, next);
    // The choice is already stored, so a missing renderer only skips applying it. q has no initial
    // value and is read only when parseQuality succeeds; otherwise the renderer chooses for
    // itself.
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

// Runs on each update of the page, so it should stay cheap and free of side effects.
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
    // The page may be destroyed during the delay, so the callback holds a Ref and tests it instead
    // of using this.
    Ref<GameObject> page(&gameObject());
    // The 0.25 second wait leaves time for the "Out" animation before the page is deactivated.
    invoke(
        [page] {
            if (page) page->setActive(false);
        },
        0.25f);
}

}  // namespace wf
