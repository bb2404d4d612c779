// The settings page: sound on and off (kept under "Mutestatus"), the music and effects volumes
// (kept under "MusicVolume" and "EffectsVolume", in tenths by their - and + buttons), the render
// quality (kept under
// "Quality": automatic, low, medium, high in turn), full screen (WindowSettings.h), privacy
// policy and back. The back key closes
// it as its back button does.
#pragma once

#include "platform/audio/AudioMixer.h"
#include "platform/core/Object.h"
#include "platform/render/Animator.h"
#include "platform/ui/Text.h"

namespace wf {

class Settingspage : public Component {
    WF_COMPONENT(Settingspage)
public:
    Ref<GameObject> Soundonbtn;   // shown while sound is on
    Ref<GameObject> Soundoffbtn;  // shown while sound is off
    Ref<render::Animator> Anim;
    Ref<ui::Text> Qualitylabel;     // caption of the quality button
    Ref<ui::Text> Fullscreenlabel;  // caption of the full-screen button
    Ref<ui::Text> Musiclabel;       // "MUSIC 80%"
    Ref<ui::Text> Effectslabel;     // "EFFECTS 80%"

    void visitFields(FieldVisitor& v) override {
        v.field("Soundonbtn", Soundonbtn);
        v.field("Soundoffbtn", Soundoffbtn);
        v.field("Anim", Anim);
        v.field("Qualitylabel", Qualitylabel);
        v.field("Fullscreenlabel", Fullscreenlabel);
        v.field("Musiclabel", Musiclabel);
        v.field("Effectslabel", Effectslabel);
    }
    void onEnable() override;
    void onDisable() override;
    // F11 and Alt+Enter switch full screen under the open page too.
    void update() override { Fullscreenstatus(); }

    // The stored sound state, for every screen that switches it: "false" under "Mutestatus"
    // is muted.
    static bool muted();
    // Stores and applies it at once.
    static void setMuted(bool muted);
    // A bus's stored volume in percent, 0..100 (100 when absent or unusable).
    static int volumePercent(AudioBus bus);
    // Stores it (clamped to 0..100) and applies it at once.
    static void setVolumePercent(AudioBus bus, int percent);
    // The stored settings into the running game, at start before anything plays, so a player
    // who muted the game or turned the music down does not hear it loud after a restart.
    static void applyStoredSettings();

    // Applies the stored sound state: only "false" mutes.
    void Soundstatus();
    void Soundonbuttonclicked();
    void Soundoffbuttonclicked();
    // A tenth down or up; the click plays at the new effects volume.
    void Musicdownclicked();
    void Musicupclicked();
    void Effectsdownclicked();
    void Effectsupclicked();
    // Shows the stored volumes on their labels.
    void Volumestatus();
    // The next quality choice: stored, applied to the renderer and shown on the button.
    void Qualitybuttonclicked();
    // Shows the stored quality choice on the button.
    void Qualitystatus();
    // Full screen on or off: applied to the window and stored.
    void Fullscreenbuttonclicked();
    // Shows the window's state on the button.
    void Fullscreenstatus();
    void Rateusbuttonclicked() {}
    void Privacybuttonclicked();
    void Backbuttonclicked();
};

}  // namespace wf
