#include "presentation/WinSound.h"

#include "presentation/SoundManager.h"

namespace wf {

void WinSound::onEnable() {
    if (SoundManager::Instance) SoundManager::Instance->WinPlay(true);
    again_ = invoke(
        [] {
            if (SoundManager::Instance) SoundManager::Instance->WinPlay(true);
        },
        4.0f);
}

void WinSound::onDisable() {
    // The second start belongs to this showing of the screen; once it closes the jingle must
    // not come back on another screen.
    stopRoutine(again_);
    if (SoundManager::Instance) SoundManager::Instance->WinPlay(false);
}

}  // namespace wf
