// The sound manager: the five authored sources of the game (background music, level-won and
// level-failed jingles, button click, explosion) played by name. Music and jingles play only
// while the player's sound status is 1, on the music bus; clicks and the explosion always do, on
// the effects bus.
#pragma once

#include "platform/audio/AudioSource.h"
#include "platform/core/Object.h"

namespace wf {

class SoundManager : public Component {
    WF_COMPONENT(SoundManager)
public:
    // The first manager created; a later one never replaces it.
    static SoundManager* Instance;

    Ref<AudioSource> BgSource;
    Ref<AudioSource> LvlWinSource;
    Ref<AudioSource> LvlFailSource;
    Ref<AudioSource> ButtonSource;
    Ref<AudioSource> ExplosionSource;

    void visitFields(FieldVisitor& v) override;
    void awake() override;
    void onDestroy() override;

    // status true and sound status 1: start unless playing; otherwise stop if playing.
    void BgPlay(bool status);
    void WinPlay(bool status);
    void FailPlay(bool status);
    // From the start, whatever the sound status.
    void ButtonPlay();
    void ExplosionPlay();
};

// The manager's click and explosion sounds; nothing while there is no manager.
void playButtonSound();
void playExplosionSound();

// Registers the sound components (SoundManager, C_ButtonSound, WinSound, menuSound) and the
// manager's methods that scene files may wire to buttons, and installs the game's built-in
// sounds.
void registerSoundComponents();

}  // namespace wf
