// The factory of every on-demand sound: a configured audio source on a new object, optionally
// kept with an owner object (under its child "All Audio Sources") and optionally destroyed when
// its clip has played.
#pragma once

#include <memory>
#include <string>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"

namespace wf {

class GameObject;

class C_AudioSource {
public:
    static constexpr const char* kGroupName = "All Audio Sources";

    // go may be null (a source at the origin with no parent). Both distances 0 make a plain
    // stereo sound, anything else a positional one. Without a clip the source is silent (and,
    // with destroyAfterFinished, destroyed at once).
    static AudioSource* NewAudioSource(GameObject* go, const std::string& audioName,
                                       float minDistance, float maxDistance, float volume,
                                       std::shared_ptr<AudioClip> audioClip, bool loop,
                                       bool playNow, bool destroyAfterFinished);
};

// A sound on `host`, named after the clip, playing at once. Null without a host or a clip.
struct SoundOptions {
    float minDistance = 0;
    float maxDistance = 0;
    float volume = 1;
    bool loop = false;
    bool destroyAfterPlay = true;
    // Heard while the game is paused or muted (result-screen label sounds).
    bool ignoreListener = false;
};
AudioSource* newSound(GameObject* host, const std::shared_ptr<AudioClip>& clip,
                      const SoundOptions& opts);

}  // namespace wf
