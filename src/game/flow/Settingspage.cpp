#include "game/flow/Settingspage.h"

#include "game/data/PrefKeys.h"
#include "game/flow/AdPort.h"
#include "platform/audio/AudioListener.h"
#include "platform/core/Routine.h"
#include "platform/prefs/Prefs.h"
#include "presentation/SoundManager.h"

namespace wf {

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
    prefs::setString(PrefKeys::Mutestatus, "false");
    Soundstatus();
    playButtonSound();
}

void Settingspage::Soundoffbuttonclicked() {
    prefs::setString(PrefKeys::Mutestatus, "true");
    Soundstatus();
    playButtonSound();
}

void Settingspage::Privacybuttonclicked() {
    playButtonSound();
    if (Port<flow::AdPort>::get().available()) Port<flow::AdPort>::get().privacyPolicyClick();
}

void Settingspage::Backbuttonclicked() {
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
