// Internal: the live sources and listeners, the listener's global state and the clock sources
// run on. Shared by the components and the audio system; no device types.
#pragma once

#include <vector>

namespace wf {
class AudioSource;
class AudioListener;
}  // namespace wf

namespace wf::audio::detail {

std::vector<AudioSource*>& sources();
// The sources whose clock moves on: playing, or with a one-shot under way. Most sources stand
// silent most of the time, and each frame advances the clocks.
std::vector<AudioSource*>& ticking();
std::vector<AudioListener*>& listeners();

struct ListenerState {
    float volume = 1.0f;
    bool paused = false;
    double pausedSince = 0.0;
    double pausedTotal = 0.0;
};
ListenerState& listener();
void resetListener();
// Unscaled seconds, less the time the listener has been paused.
double pausableClock();

// The running audio system, told when a source stops needing its voices at once.
class VoiceOwner {
public:
    virtual ~VoiceOwner() = default;
    virtual void releaseVoices(AudioSource& source) = 0;
};
VoiceOwner*& activeSystem();

}  // namespace wf::audio::detail
