#include "game/flow/Settingspage.h"

#include "game/flow/FlowServices.h"
#include "platform/audio/AudioListener.h"
#include "platform/core/Routine.h"
#include "platform/prefs/Prefs.h"

namespace wf {

void Settingspage::Soundstatus() {
    if (Soundonbtn) Soundonbtn->setActive(false);
    if (Soundoffbtn) Soundoffbtn->setActive(false);
    if (prefs::getString("Mutestatus") == "false") {
        if (Soundoffbtn) Soundoffbtn->setActive(true);
        AudioListener::setVolume(0.0f);
    } else {
        if (Soundonbtn) Soundonbtn->setActive(true);
        AudioListener::setVolume(1.0f);
    }
}

void Settingspage::Soundonbuttonclicked() {
    prefs::setString("Mutestatus", "false");
    Soundstatus();
    flow::clickSound();
}

void Settingspage::Soundoffbuttonclicked() {
    prefs::setString("Mutestatus", "true");
    Soundstatus();
    flow::clickSound();
}

void Settingspage::Privacybuttonclicked() {
    flow::clickSound();
    if (flow::ads().available()) flow::ads().privacyPolicyClick();
}

void Settingspage::Backbuttonclicked() {
    flow::clickSound();
    if (Anim) Anim->setTrigger("Out");
    Ref<GameObject> page(&gameObject());
    invoke(
        [page] {
            if (page) page->setActive(false);
        },
        0.25f);
}

}  // namespace wf
