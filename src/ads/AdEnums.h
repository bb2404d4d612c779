// The shared vocabulary of the ad and retention layer. The numeric values are fixed: they index
// the configuration tables and travel in remote lists.
//
// The enumerations belong to AdManager (AdManager::PageType, ...) and the network codes to
// AdController (AdController::AdType); both classes inherit these holders, so the nested names
// exist before and without the classes themselves.
#pragma once

#include <cstdint>

namespace wf {

struct AdManagerEnums {
    // The page the player has just entered.
    enum class PageType : int32_t {
        Menu = 0,
        LvlSelection = 1,
        Upgrade = 2,
        InGame = 3,
        LCPage = 4,
        LFPage = 5,
        Pause = 6,
        Settings = 7,
        Store = 8,
        Loading = 9,
    };
    static constexpr int PageTypeCount = 10;

    // A player action that may be followed by an interstitial.
    enum class Actiontype : int32_t {
        Launch_Ad = 0,
        Menu_Play = 1,
        LvlSelection_Play = 2,
        Upgrade_Play = 3,
        Lvl_Win = 4,
        Lvl_Fail = 5,
        Pause_Home = 6,
        Pause_Click = 7,
        LC_Next = 8,
    };
    static constexpr int ActiontypeCount = 9;

    enum class RewardType : int32_t {
        WelcomeGift = 0,
        Coins = 1,
        DoubleCoins = 2,
        Resume = 3,
        WatchVideoAgain = 4,
        Gift = 5,
    };

    // Why coins were granted.
    enum class RewardDescType : int32_t {
        WelcomeGift = 0,
        WatchVideo = 1,
        Sharing = 2,
        Rating = 3,
        Notification = 4,
        Gift = 5,
        Other = 6,
    };

    // The game's genre; its name is also the promotion document's file name.
    enum class GameCategory : int32_t {
        Driving = 0,
        Simulation = 1,
        Action = 2,
        Racing = 3,
        Casual = 4,
        Tapping = 5,
        Match3 = 6,
        Other = 7,
    };
    static constexpr int GameCategoryCount = 8;

    // The publishing brand.
    enum class e_publisher : int32_t {
        Pinefold = 0,
        Larkpoint = 1,
        Marrowby = 2,
        Tessaway = 3,
    };
    static constexpr int e_publisherCount = 4;

    // Name of a category as spelled in the enumeration; empty outside it.
    static const char* GameCategoryName(GameCategory c);
    static const char* PublisherName(e_publisher p);
};

struct AdControllerEnums {
    // Network codes used in every rotation list and preference order.
    enum class AdType : int32_t {
        Admob = 1,
        IronSource = 2,
    };
};

}  // namespace wf
