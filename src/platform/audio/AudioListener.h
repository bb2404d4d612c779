// The ears of the scene: put one on the main camera. Master volume and pause are global and
// reset when an audio system starts.
#pragma once

#include "platform/core/Object.h"

namespace wf {

class AudioListener : public Component {
    WF_COMPONENT(AudioListener)
public:
    AudioListener();
    ~AudioListener() override;

    // Master volume 0..1 of every source that does not ignore it.
    static void setVolume(float volume);
    static float volume();
    // Pauses every source that does not ignore listener pause.
    static void setPause(bool paused);
    static bool paused();
    // The listener the audio system hears through (the first one enabled), or none.
    static AudioListener* active();

    void onEnable() override;
    void onDisable() override;

    Vec3 lastPosition;
    bool hasLastPosition = false;
};

}  // namespace wf
