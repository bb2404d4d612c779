/*
 * Holds the two bus volumes and the mute in one global state, which the setters write and
 * sourceGain() reads afresh on each call, so a change counts from the next gain asked for.
 */
#include "platform/audio/AudioMixer.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"

namespace wf {
namespace {

struct MixerState {
    std::array<float, 2> volume{1.0f, 1.0f};
    bool muted = false;
};

MixerState& state() {
    static MixerState s;
    return s;
}

size_t index(AudioBus bus) {
    return bus == AudioBus::Music ? 1 : 0;
}

}  // namespace

void AudioMixer::setBusVolume(AudioBus bus, float volume) {
    if (!std::isfinite(volume)) return;
    state().volume[index(bus)] = std::clamp(volume, 0.0f, 1.0f);
}

float AudioMixer::busVolume(AudioBus bus) {
    return state().volume[index(bus)];
}

void AudioMixer::setMuted(bool muted) {
    state().muted = muted;
}

bool AudioMixer::muted() {
    return state().muted;
}

float AudioMixer::sourceGain(const AudioSource& s) {
    if (state().muted || s.mute) return 0.0f;
    // The field is public and written unchecked, so it is limited here: NaN or infinity gives
    // silence, 1.5 counts as 1. With 0.5, a bus at 0.6 and the listener at 1, the gain is 0.3.
    float volume = std::isfinite(s.volume) ? std::clamp(s.volume, 0.0f, 1.0f) : 0.0f;
    float listener = s.ignoreListenerVolume ? 1.0f : AudioListener::volume();
    return volume * busVolume(s.bus) * listener;
}

namespace audio::detail {
void resetMixer() {
    state() = MixerState{};
}
}  // namespace audio::detail

}  // namespace wf
