/*
 * Looks up the button on its own object once, then at each press checks it and the clip before
 * starting a one-shot sound.
 */
#include "presentation/C_ButtonSound.h"

#include "game/data/C_Settings.h"
#include "presentation/C_AudioSource.h"

namespace wf {

void C_ButtonSound::visitFields(FieldVisitor& v) {
    v.field("button", button);
}

void C_ButtonSound::awake() {
    button = getComponent<ui::Button>();
}

void C_ButtonSound::onPointerDown(const ui::PointerEventData&) {
    if (!button || !button->isInteractable()) return;
    C_Settings* settings = C_Settings::Instance();
    if (!settings || !settings->purchaseClip) return;
    const auto& clip = settings->purchaseClip;
    // With no owner, the sound is not cut off if the press hides the button.
    C_AudioSource::NewAudioSource(nullptr, clip->name(), 0.0f, 0.0f, 1.0f, clip, false, true, true);
}

}  // namespace wf
