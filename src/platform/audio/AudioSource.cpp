/*
 * Tracks playback by arithmetic on a clock: a position is a base plus the clock time since the
 * start, times the pitch. play() and playOneShot() put the source on the ticking list;
 * advanceClock() then folds pitch and loop changes into the base and reports when nothing is left
 * to play. Global lists hold the live and the ticking sources, and each source stores its own
 * index in both, so removal needs no search but does not keep the order.
 */
#include "platform/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/AudioRegistry.h"
#include "platform/core/Time.h"

namespace wf {

namespace audio::detail {

std::vector<AudioSource*>& sources() {
    static std::vector<AudioSource*> list;
    return list;
}

std::vector<AudioSource*>& ticking() {
    static std::vector<AudioSource*> list;
    return list;
}

ListenerState& listener() {
    static ListenerState s;
    return s;
}

void resetListener() {
    listener() = ListenerState{};
}

double pausableClock() {
    const ListenerState& l = listener();
    double now = time::unscaledTime();
    // The running span grows as fast as now, so a paused clock stands still: total 2, paused since
    // 10, read at 13 gives 13 - 5 = 8, the same as at 10.
    double paused = l.pausedTotal + (l.paused ? now - l.pausedSince : 0.0);
    return now - paused;
}

VoiceOwner*& activeSystem() {
    static VoiceOwner* system = nullptr;
    return system;
}

}  // namespace audio::detail

namespace {
float clockPitchOf(float pitch) {
    if (!std::isfinite(pitch)) return 1.0f;
    return std::clamp(pitch, 0.0f, 10.0f);
}
}  // namespace

AudioSource::AudioSource() {
    voice.fill(-1);
    auto& list = audio::detail::sources();
    registryIndex = static_cast<int>(list.size());
    list.push_back(this);
}

AudioSource::~AudioSource() {
    unregister();
}

void AudioSource::startTicking() {
    if (tickIndex >= 0) return;
    auto& list = audio::detail::ticking();
    tickIndex = static_cast<int>(list.size());
    list.push_back(this);
}

// Moves the last entry into the freed place, so a loop over the list that removes the current
// source must visit that index again. The index is reset last because the last entry may be this
// source.
void AudioSource::stopTicking() {
    if (tickIndex < 0) return;
    auto& list = audio::detail::ticking();
    AudioSource* last = list.back();
    list[static_cast<size_t>(tickIndex)] = last;
    last->tickIndex = tickIndex;
    list.pop_back();
    tickIndex = -1;
}

// Runs from onDestroy() and again from the destructor; the index of -1 makes the second call do
// nothing.
void AudioSource::unregister() {
    stopTicking();
    if (registryIndex < 0) return;
    if (auto* sys = audio::detail::activeSystem()) sys->releaseVoices(*this);
    auto& list = audio::detail::sources();
    AudioSource* last = list.back();
    list[registryIndex] = last;
    last->registryIndex = registryIndex;
    list.pop_back();
    registryIndex = -1;
}

void AudioSource::visitFields(FieldVisitor& v) {
    v.field("clip", clip);
    v.field("playOnAwake", playOnAwake);
    v.field("loop", loop);
    v.field("mute", mute);
    v.field("volume", volume);
    v.field("pitch", pitch);
    v.field("minDistance", minDistance);
    v.field("maxDistance", maxDistance);
    v.field("spatialBlend", spatialBlend);
    v.field("dopplerLevel", dopplerLevel);
    v.field("priority", priority);
    v.field("ignoreListenerPause", ignoreListenerPause);
    v.field("ignoreListenerVolume", ignoreListenerVolume);
    v.field("bus", bus);
}

double AudioSource::clock() const {
    return ignoreListenerPause ? time::unscaledTime() : audio::detail::pausableClock();
}

double AudioSource::rawPosition() const {
    if (state_ != State::Playing) return basePosition_;
    // Base 1.5, started at clock 20 with pitch 2, read at 21: 1.5 + 1 × 2 = 3.5 seconds.
    return basePosition_ + (clock() - clockStart_) * clockPitch_;
}

double AudioSource::oneShotPosition(int slot) const {
    const OneShot& s = shots_[slot];
    return s.active ? (clock() - s.start) * clockPitch_ : 0.0;
}

void AudioSource::play() {
    // A source on an inactive object cannot play; it starts when enabled, if playOnAwake.
    if (!clip || !isActiveAndEnabled()) {
        state_ = State::Stopped;
        return;
    }
    state_ = State::Playing;
    basePosition_ = 0.0;
    clockStart_ = clock();
    clockPitch_ = clockPitchOf(pitch);
    clockLoop_ = loop;
    ++playSerial_;
    startTicking();
}

void AudioSource::stop() {
    state_ = State::Stopped;
    basePosition_ = 0.0;
}

void AudioSource::pause() {
    if (!isPlaying()) return;
    // Read before the state changes, since rawPosition() stops adding clock time once the state is
    // not Playing.
    basePosition_ = rawPosition();
    state_ = State::Paused;
}

void AudioSource::unPause() {
    if (state_ != State::Paused) return;
    state_ = State::Playing;
    clockStart_ = clock();
    ++playSerial_;  // the device voice resumes at the kept position
    startTicking();
}

bool AudioSource::isPlaying() const {
    if (state_ != State::Playing) return false;
    if (!clip) {
        state_ = State::Stopped;
        return false;
    }
    // A loop whose flag was just cleared finishes its pass once the clock is folded (each frame).
    if (loop || clockLoop_) return clip->length() > 0.0f;
    // The end is noticed on asking, which is why state_ is mutable: a finished clip turns Stopped
    // even in a const call.
    if (rawPosition() >= clip->length()) {
        state_ = State::Stopped;
        return false;
    }
    return true;
}

float AudioSource::time() const {
    if (!clip || (!isPlaying() && state_ != State::Paused)) return 0.0f;
    double len = clip->length();
    double pos = rawPosition();
    if ((loop || clockLoop_) && len > 0.0) pos = std::fmod(pos, len);
    return static_cast<float>(std::clamp(pos, 0.0, len));
}

void AudioSource::setTime(float seconds) {
    if (!clip || !std::isfinite(seconds)) return;
    basePosition_ = std::clamp<double>(seconds, 0.0, clip->length());
    clockStart_ = clock();
    if (state_ == State::Playing) ++playSerial_;
}

void AudioSource::playOneShot(std::shared_ptr<AudioClip> oneShot, float volumeScale) {
    if (!oneShot || oneShot->length() <= 0.0f) return;
    OneShot* slot = &shots_[0];
    for (auto& s : shots_) {
        if (!s.active) {
            slot = &s;
            break;
        }
        // Reached only while each slot so far is active, so with no free slot this leaves the one
        // that started earliest.
        if (s.start < slot->start) slot = &s;
    }
    slot->clip = std::move(oneShot);
    slot->volumeScale = volumeScale;
    slot->start = clock();
    slot->serial = ++shotSerial_;
    slot->active = true;
    shotsLive_ = true;
    // The shots share clockPitch_ with the main clip, so while that plays a new pitch waits for
    // advanceClock() to fold it in.
    if (state_ != State::Playing) clockPitch_ = clockPitchOf(pitch);
    startTicking();
}

int AudioSource::oneShotsPlaying() const {
    int n = 0;
    for (int i = 0; i < kMaxOneShots; ++i)
        if (shots_[i].active && oneShotPosition(i) < shots_[i].clip->length()) ++n;
    return n;
}

bool AudioSource::advanceClock() {
    if (shotsLive_) {
        shotsLive_ = false;
        for (int i = 0; i < kMaxOneShots; ++i) {
            OneShot& s = shots_[i];
            if (s.active && oneShotPosition(i) >= s.clip->length()) {
                s.active = false;
                s.clip.reset();
            }
            shotsLive_ = shotsLive_ || s.active;
        }
    }
    if (!isPlaying()) return shotsLive_;
    float p = clockPitchOf(pitch);
    if (p != clockPitch_ || loop != clockLoop_) {
        // Taken with the old pitch; storing the new one first would rescale time already played.
        double pos = rawPosition();
        double len = clip->length();
        // Clearing loop on a 3-second clip at raw position 7 gives 7 mod 3 = 1, so the last pass
        // runs two more seconds at pitch 1.
        if ((loop || clockLoop_) && len > 0.0) pos = std::fmod(pos, len);
        basePosition_ = pos;
        clockStart_ = clock();
        clockPitch_ = p;
        clockLoop_ = loop;
        if (!loop && pos >= len) stop();
    }
    return state_ == State::Playing || shotsLive_;
}

void AudioSource::onEnable() {
    if (playOnAwake && clip) play();
}

// The source stays on the ticking list here; the next advanceClock() finds no active shot and
// returns false.
void AudioSource::onDisable() {
    stop();
    for (auto& s : shots_) {
        s.active = false;
        s.clip.reset();
    }
}

void AudioSource::onDestroy() {
    unregister();
}

}  // namespace wf
