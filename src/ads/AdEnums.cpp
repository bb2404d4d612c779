/*
 * Turns category and publisher values into the texts that AdManager puts into promotion addresses
 * and uses as keys for the brands' hosts, so a changed spelling here changes both lookups.
 */
#include "ads/AdEnums.h"

namespace wf {

const char* AdManagerEnums::GameCategoryName(GameCategory c) {
    switch (c) {
        case GameCategory::Driving:
            return "Driving";
        case GameCategory::Simulation:
            return "Simulation";
        case GameCategory::Action:
            return "Action";
        case GameCategory::Racing:
            return "Racing";
        case GameCategory::Casual:
            return "Casual";
        case GameCategory::Tapping:
            return "Tapping";
        case GameCategory::Match3:
            return "Match3";
        case GameCategory::Other:
            return "Other";
    }
    // Reached by a number cast from outside the enumeration, such as 8; PromotionUrl tests for
    // this empty text.
    return "";
}

const char* AdManagerEnums::PublisherName(e_publisher p) {
    switch (p) {
        case e_publisher::Pinefold:
            return "Pinefold";
        case e_publisher::Larkpoint:
            return "Larkpoint";
        case e_publisher::Marrowby:
            return "Marrowby";
        case e_publisher::Tessaway:
            return "Tessaway";
    }
    return "";
}

}  // namespace wf
