// The preference keys of the retention pages and popups: one home, so a key is never spelled two
// ways. The texts are the saved data's names; changing one loses what players have saved.
#pragma once

namespace wf::retention {

struct RetentionKeys {
    // Tick stamps (text) of the last daily gift offer and of the offline-earnings baseline.
    static constexpr const char* DailyGiftLastTime = "DailyGiftLastTime";
    static constexpr const char* OfflineEarningsLastTime = "OfflineEarningsLastTime";
    // Watch-to-unlock: position offered last (int, -1 when missing).
    static constexpr const char* CurrentUpgradeIndex = "CurrentUpgradeIndex";
    // "true" once the player shared (text; absent means "false"). "IsRated",
    // "UpgradeSingleItemWatch" and the won items' "Sportbike_" keys, which other layers read
    // too, are in ads/AdPrefKeys.h.
    static constexpr const char* IsFBShared = "IsFBShared";
    // The notification entry to schedule (int, 0) and the switch that resets it (int, 0).
    static constexpr const char* Notificationtimerindex = "Notificationtimerindex";
    static constexpr const char* Stopnotification = "Stopnotification";
};

}  // namespace wf::retention
