// The preference keys of the ad layer and the popups around it, in one place. The texts are the
// saved data's names; changing one loses what players have saved under it. The game's own keys
// are in game/data/PrefKeys.h.
#pragma once

#include <string>

namespace wf::ads {

struct AdPrefKeys {
    // App starts so far (int).
    static constexpr const char* SessionCount = "SessionCount";
    // "false" until the player has rated the game (text).
    static constexpr const char* IsRated = "IsRated";
    // Non-zero once the watch-to-unlock reward has been taken (int).
    static constexpr const char* UpgradeSingleItemWatch = "UpgradeSingleItemWatch";
    // 1 once the watch-to-unlock item with this identifier was won (int): "Sportbike_" + id.
    // The items are the garage's vehicles by catalogue index: a won one counts as owned.
    static std::string sportbike(int id) { return "Sportbike_" + std::to_string(id); }
    // "true" once the player used that follow action (text).
    static constexpr const char* YoutubeUsed = "YoutubeUsed";
    static constexpr const char* TwitterUsed = "TwitterUsed";
    static constexpr const char* FacebookUsed = "FacebookUsed";
    static constexpr const char* InstagramUsed = "InstagramUsed";
    // Rotation position of the follow-us panel, 0..4 (int).
    static constexpr const char* ScocialBtnType = "ScocialBtnType";
    // Position of the more-games picture shown last, -1 before the first (int).
    static constexpr const char* LastShownMGIndex = "LastShownMGIndex";
};

}  // namespace wf::ads
