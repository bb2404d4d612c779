/*
 * Plays the scene's five sound sources through one shared manager. Music and jingles go through
 * gated(), which weighs the request against the player's sound status, while the click and the
 * explosion go through restart(), which does not. The free functions let other code play those two
 * without holding a manager.
 */
#include "presentation/SoundManager.h"

#include "game/data/C_API.h"
#include "platform/data/Registry.h"
#include "presentation/C_ButtonSound.h"
#include "presentation/GameSounds.h"
#include "presentation/WinSound.h"
#include "presentation/menuSound.h"

namespace wf {

SoundManager* SoundManager::Instance = nullptr;

namespace {
// Brings a source into the wanted state rather than just starting it: with the sound status off,
// even a call with status true stops a source that is playing. Repeated calls with true leave
// running music where it is.
void gated(AudioSource* source, bool status) {
    if (!source) return;
    // Music and jingles follow the music volume, whatever bus the scene gave them.
    source->bus = AudioBus::Music;
    if (status && C_API::SoundStatus() == 1) {
        if (!source->isPlaying()) source->play();
    } else if (source->isPlaying()) {
        source->stop();
    }
}
// No isPlaying() check here, so quick clicks each start the sound afresh.
void restart(AudioSource* source) {
    if (source) source->play();
}
}  // namespace

void SoundManager::visitFields(FieldVisitor& v) {
    v.field("BgSource", BgSource);
    v.field("LvlWinSource", LvlWinSource);
    v.field("LvlFailSource", LvlFailSource);
    v.field("ButtonSource", ButtonSource);
    v.field("ExplosionSource", ExplosionSource);
}

void SoundManager::awake() {
    if (!Instance) Instance = this;
}

void SoundManager::onDestroy() {
    // A later manager that never became the instance must not clear it when destroyed.
    if (Instance == this) Instance = nullptr;
}

void SoundManager::BgPlay(bool status) {
    gated(BgSource.get(), status);
}
void SoundManager::WinPlay(bool status) {
    gated(LvlWinSource.get(), status);
}
void SoundManager::FailPlay(bool status) {
    gated(LvlFailSource.get(), status);
}
void SoundManager::ButtonPlay() {
    restart(ButtonSource.get());
}
void SoundManager::ExplosionPlay() {
    restart(ExplosionSource.get());
}

void playButtonSound() {
    if (SoundManager::Instance) SoundManager::Instance->ButtonPlay();
}

void playExplosionSound() {
    if (SoundManager::Instance) SoundManager::Instance->ExplosionPlay();
}

void registerSoundComponents() {
    presentation::installGameSounds();
    registry::add<SoundManager>();
    registry::add<WinSound>();
    registry::add<menuSound>();
    registry::add<C_ButtonSound>();
    // The strings are the names the methods are looked up by, so renaming a method in C++ must
    // leave its string alone or the scene files that use it lose their link.
    registry::addMethod<SoundManager>("BgPlay", &SoundManager::BgPlay);
    registry::addMethod<SoundManager>("WinPlay", &SoundManager::WinPlay);
    registry::addMethod<SoundManager>("FailPlay", &SoundManager::FailPlay);
    registry::addMethod<SoundManager>("ButtonPlay", &SoundManager::ButtonPlay);
    registry::addMethod<SoundManager>("ExplosionPlay", &SoundManager::ExplosionPlay);
}

}  // namespace wf
