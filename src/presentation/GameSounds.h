// The game's own sounds, synthesised from code the first time their samples are wanted: engine,
// boost, skid and wind loops, crashes, the explosion, clicks, the count-up tick, the label whoosh,
// menu and game music and the level jingles, and the feedback moments: "whoosh" (the camera flying
// into a run), "coin_fly" (a coin reaching the counter), "count_tick" (one step of a count-up),
// "purchase" (a vehicle or upgrade bought) and "loading" (a hum that loops while a level loads).
// A designer's file of the same name under resources/Audio/ replaces the built-in sound.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace wf {
class AudioClip;
}

namespace wf::presentation {

// Every built-in sound, by name ("engine_loop", "crash_1", ...); the resource path is
// "Audio/" + name.
const std::vector<std::string>& gameSoundNames();
// Built-in sounds meant to loop: their last sample joins their first without a click.
bool isLoopingGameSound(std::string_view name);
// Synthesises one built-in sound (mono, 44.1 kHz); nothing for an unknown name.
std::shared_ptr<AudioClip> synthesizeGameSound(std::string_view name);
// The frames a built-in sound has, known without synthesising it; -1 for a name without a known
// length.
int gameSoundFrames(std::string_view name);
// Makes these the audio module's built-in sounds (for "Audio/<name>" paths without a file). Their
// clips know their length at once and are synthesised when their samples are first read.
void installGameSounds();

}  // namespace wf::presentation
