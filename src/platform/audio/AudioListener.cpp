/*
 * Keeps enabled listeners in a shared list, oldest first, and hears through the front one, so
 * disabling it hands over to the next. Volume and pause live in shared state and need no listener.
 * Pausing notes its start; resuming adds the span to a total that the sources' pausable clock
 * subtracts.
 */
#include "platform/audio/AudioListener.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/AudioRegistry.h"
#include "platform/core/Time.h"

namespace wf {

namespace audio::detail {
std::vector<AudioListener*>& listeners() {
    static std::vector<AudioListener*> list;
    return list;
}
}  // namespace audio::detail

namespace {
void forget(AudioListener* l) {
    auto& list = audio::detail::listeners();
    list.erase(std::remove(list.begin(), list.end(), l), list.end());
}
}  // namespace

AudioListener::AudioListener() = default;

AudioListener::~AudioListener() {
    forget(this);
}

void AudioListener::onEnable() {
    auto& list = audio::detail::listeners();
    if (std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
    hasLastPosition = false;
}

void AudioListener::onDisable() {
    forget(this);
}

AudioListener* AudioListener::active() {
    auto& list = audio::detail::listeners();
    return list.empty() ? nullptr : list.front();
}

void AudioListener::setVolume(float v) {
    if (!std::isfinite(v)) return;
    audio::detail::listener().volume = std::clamp(v, 0.0f, 1.0f);
}

float AudioListener::volume() {
    return audio::detail::listener().volume;
}

void AudioListener::setPause(bool paused) {
    auto& l = audio::detail::listener();
    // A repeated pause would move pausedSince forward and lose the time already paused.
    if (l.paused == paused) return;
    double now = time::unscaledTime();
    if (paused) {
        l.pausedSince = now;
    } else {
        // Paused at 10 and resumed at 14 adds 4, so pausableClock() goes on from where it stopped.
        l.pausedTotal += now - l.pausedSince;
    }
    l.paused = paused;
}

bool AudioListener::paused() {
    return audio::detail::listener().paused;
}

}  // namespace wf
