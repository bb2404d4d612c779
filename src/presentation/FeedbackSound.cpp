/*
 * Loads clips by name under "Audio/", then either starts one through newSound() or returns a
 * source the caller can trigger itself.
 */
#include "presentation/FeedbackSound.h"

#include <string>

#include "platform/data/Assets.h"
#include "presentation/C_AudioSource.h"

namespace wf::feedback {

std::shared_ptr<AudioClip> clip(std::string_view name) {
    return assets::load<AudioClip>("Audio/" + std::string(name));
}

void play(GameObject* host, const std::shared_ptr<AudioClip>& c, float volume) {
    SoundOptions opts;
    opts.volume = volume;
    newSound(host, c, opts);
}

AudioSource* reusable(GameObject* host, const std::shared_ptr<AudioClip>& c, float volume) {
    // Tested here because c->name() below dereferences the clip; play() instead hands a null clip
    // on to newSound().
    if (!host || !c) return nullptr;
    return C_AudioSource::NewAudioSource(host, c->name(), 0, 0, volume, c, false, false, false);
}

}  // namespace wf::feedback
