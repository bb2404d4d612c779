/*
 * Asks the sound manager for background play on every enable; without a manager nothing happens.
 */
#include "presentation/menuSound.h"

#include "presentation/SoundManager.h"

namespace wf {

void menuSound::onEnable() {
    if (SoundManager::Instance) SoundManager::Instance->BgPlay(true);
}

}  // namespace wf
