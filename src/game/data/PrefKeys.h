// Every preference key the game keeps, and the upgrade rules that read them: one home, so a key
// is never spelled two ways. The texts are the saved data's names; changing one loses what
// players have saved under it. The ad layer keeps its own in ads/AdPrefKeys.h.
//
//   prefs::getInt(PrefKeys::EngineLevel, 0);
//   prefs::getInt(PrefKeys::watch(3), 0);           // "Watch_3"
//   float torque = base * upgradeFactor(level);
#pragma once

#include <string>
#include <string_view>

#include "platform/core/Math.h"

namespace wf {

struct PrefKeys {
    // The coin balance (int).
    static constexpr const char* Currency = "Currency";
    // Build index of the theme to load next (int).
    static constexpr const char* SelectedScene = "SelectedScene";
    // Catalogue index of the vehicle the player drives (int).
    static constexpr const char* SelectedVehicle = "SelectedVehicle";
    // Upgrade levels, 0..100, shared by every vehicle (int).
    static constexpr const char* EngineLevel = "_EngineLevel";
    static constexpr const char* BoostLevel = "_BoostLevel";
    static constexpr const char* BonusLevel = "_BonusLevel";
    // Music and jingles: 1 on, 0 off (int).
    static constexpr const char* SoundStatus = "SoundStatus";
    // The settings page's switch, read as "sound on?": "false" muted, anything else not (text).
    static constexpr const char* Mutestatus = "Mutestatus";
    // The settings page's music and effects volumes, in percent 0..100; absent: 100 (int).
    static constexpr const char* MusicVolume = "MusicVolume";
    static constexpr const char* EffectsVolume = "EffectsVolume";
    // The render quality the settings page chose: "low", "medium", "high"; "auto" or absent:
    // picked from the frame times (text).
    static constexpr const char* Quality = "Quality";
    // The window out of full screen, in window points (int), and 1 when full screen (int).
    static constexpr const char* WindowWidth = "WindowWidth";
    static constexpr const char* WindowHeight = "WindowHeight";
    static constexpr const char* FullScreen = "FullScreen";
    // 1 once the first-run hint has been dismissed (int).
    static constexpr const char* ShowHint = "showHint";

    // Times the key hint `name` has been shown (int): "KeyHint_" + name.
    static std::string keyHint(std::string_view name) { return "KeyHint_" + std::string(name); }
    // A theme unlocked (bool as 1/0): "Theme" + n.
    static std::string theme(int n) { return "Theme" + std::to_string(n); }
    // Videos watched towards a vehicle's shared video counter: "Watch_" + counter.
    static std::string watch(int counter) { return "Watch_" + std::to_string(counter); }
    // Best distance in a theme, in metres (float): "Highestdistance" + theme.
    static std::string highestDistance(int theme) {
        return "Highestdistance" + std::to_string(theme);
    }
};

// The factor of upgrade level `level` (0..100, clamped): 1 + 9 * level / 100, by rule the same
// for engine torque, boost force and the score multiplier of the bonus upgrade.
inline float upgradeFactor(int level) {
    return lerp(1.0f, 10.0f, static_cast<float>(level) / 100.0f);
}

}  // namespace wf
