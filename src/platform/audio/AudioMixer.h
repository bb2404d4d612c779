// The mix every source plays into: two buses, music and effects, each with its volume, under the
// master mute.
//
// A source plays on the bus its `bus` field names, at
//     its volume × its bus's volume × the listener volume (unless it ignores that),
// and at nothing while the mix is muted, whatever the source ignores: a muted game is silent.
// Volumes and mute are global, like the listener's; they reset when an audio system starts, so
// the game applies its stored settings after that and before anything plays.
//
// On a sound device the audio system also keeps the mix clean every frame (MixDynamics.h): loud
// one-shot effects duck the music and the looping beds, and a limiter keeps the sum of every voice
// below full scale.
//
//   AudioMixer::setBusVolume(AudioBus::Music, 0.6f);  // heard from the next frame on
//   AudioMixer::setMuted(true);                       // silence, listener volume or not
//   float g = AudioMixer::sourceGain(source);         // what the source plays at
#pragma once

namespace wf {

class AudioSource;

enum class AudioBus : int {
    Effects = 0,  // everything else: engines, crashes, clicks, the sounds of the screens
    Music = 1,    // the background music and the level jingles
};

class AudioMixer {
public:
    // 0..1, clamped; a value that is not a number is ignored.
    static void setBusVolume(AudioBus bus, float volume);
    static float busVolume(AudioBus bus);
    static void setMuted(bool muted);
    static bool muted();
    // The gain the source plays at before ducking and limiting, 0..1.
    static float sourceGain(const AudioSource& source);
};

namespace audio::detail {
// Volumes 1, not muted.
void resetMixer();
}  // namespace audio::detail

}  // namespace wf
