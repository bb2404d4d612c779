// The short sounds of the game's feedback moments (the camera's whoosh into a run, coins
// arriving, a count-up tick, a purchase, the loading screen), looked up by name among the game's
// sounds. A name with no sound yet plays nothing: feedback never waits for its sound.
#pragma once

#include <memory>
#include <string_view>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"

namespace wf {

class GameObject;

namespace feedback {
inline constexpr std::string_view kWhoosh = "whoosh";
inline constexpr std::string_view kCoinFly = "coin_fly";
inline constexpr std::string_view kCountTick = "count_tick";
inline constexpr std::string_view kPurchase = "purchase";
inline constexpr std::string_view kLoading = "loading";

// The sound of that name, or null when there is none.
std::shared_ptr<AudioClip> clip(std::string_view name);
// A one-shot sound on `host` that follows the player's sound setting; nothing without a clip.
void play(GameObject* host, const std::shared_ptr<AudioClip>& clip, float volume = 1.0f);
// A silent source on `host` for a sound played again and again (ticks); null without a clip.
AudioSource* reusable(GameObject* host, const std::shared_ptr<AudioClip>& clip,
                      float volume = 1.0f);
}  // namespace feedback

}  // namespace wf
