// A sound on a scene object. It follows its object's pose every frame and plays its clip in
// stereo (spatialBlend 0) or positioned in the world (spatialBlend 1, heard fully within
// minDistance, quieter with distance up to maxDistance).
//
// Playback state is kept by the source itself on the unscaled clock (frozen while the listener is
// paused, unless ignoreListenerPause), so isPlaying() and time() read the same with or without a
// sound device: a non-looping clip stops after length / pitch seconds. The audio system gives the
// source a device voice while it plays; sources beyond the device's voices play on silently
// (their state runs on) until a voice is free.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioMixer.h"
#include "platform/core/Object.h"

namespace wf {

class AudioSource : public Component {
    WF_COMPONENT(AudioSource)
public:
    AudioSource();
    ~AudioSource() override;

    std::shared_ptr<AudioClip> clip;
    bool playOnAwake = true;  // play when enabled, if it has a clip
    bool loop = false;
    bool mute = false;
    float volume = 1.0f;  // 0..1
    float pitch = 1.0f;   // playback speed; also scales how long a clip plays
    float minDistance = 1.0f;
    float maxDistance = 500.0f;
    float spatialBlend = 0.0f;  // 0 plain stereo .. 1 fully positional
    float dopplerLevel = 1.0f;
    // 0 most important .. 256 least; when voices run out, less important one-shots go first.
    int priority = 128;
    bool ignoreListenerPause = false;
    bool ignoreListenerVolume = false;
    // The mix bus it plays on (AudioMixer.h): its volume applies, and the music bus is ducked
    // under loud effects.
    AudioBus bus = AudioBus::Effects;

    void visitFields(FieldVisitor& v) override;

    // Starts the clip from the beginning (restarts it when playing).
    void play();
    void stop();
    void pause();
    void unPause();
    bool isPlaying() const;
    bool isPaused() const { return state_ == State::Paused; }
    // Playback position in seconds within the clip.
    float time() const;
    void setTime(float seconds);
    // Plays `clip` once over whatever this source plays, at volume × volumeScale. Up to
    // kMaxOneShots overlap; a further one replaces the oldest.
    void playOneShot(std::shared_ptr<AudioClip> oneShot, float volumeScale = 1.0f);
    int oneShotsPlaying() const;

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

    static constexpr int kMaxOneShots = 4;

    // ---- internal: the audio system's view -----------------------------------------------
    enum class State { Stopped, Playing, Paused };
    struct OneShot {
        std::shared_ptr<AudioClip> clip;
        float volumeScale = 1.0f;
        double start = 0.0;
        uint32_t serial = 0;
        bool active = false;
    };
    // Folds elapsed time into the position when pitch or loop changed, and ends finished clips.
    // False once nothing is left playing: the clock then stands until the next play.
    bool advanceClock();
    // On the list of sources whose clock the audio system advances (see ticking()).
    void stopTicking();
    uint32_t playSerial() const { return playSerial_; }
    // Seconds into the clip, not wrapped for loops.
    double rawPosition() const;
    // Position for a one-shot slot, seconds.
    double oneShotPosition(int slot) const;
    const std::array<OneShot, kMaxOneShots>& oneShots() const { return shots_; }
    // Voice slots held in the audio system (index 0 the main clip, 1.. the one-shots).
    std::array<int, 1 + kMaxOneShots> voice{};
    int registryIndex = -1;
    int tickIndex = -1;
    // Last pose sent to the device, for velocity.
    Vec3 lastPosition;
    bool hasLastPosition = false;

private:
    double clock() const;
    void unregister();
    void startTicking();

    mutable State state_ = State::Stopped;
    double clockStart_ = 0.0;
    double basePosition_ = 0.0;
    float clockPitch_ = 1.0f;
    bool clockLoop_ = false;
    uint32_t playSerial_ = 0;
    uint32_t shotSerial_ = 0;
    std::array<OneShot, kMaxOneShots> shots_;
    // Whether a one-shot may still be active: most sources play none, and the clock is
    // advanced for every source each frame.
    bool shotsLive_ = false;
};

}  // namespace wf
