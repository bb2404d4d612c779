/*
 * Fills the garage cards from the vehicle catalogue, the ownership records and the stored
 * progress. While the screen is shown it listens to _checkbuttonclickevent, so raising that event
 * refreshes the badges and prices through Checkcarstatus. Checkspeeddetalis separately handles the
 * vehicle on show, its bars and its highlighted card.
 */
#include "game/flow/selectcar.h"

#include "game/data/C_PlayerVehicles.h"
#include "game/data/PrefKeys.h"
#include "game/flow/C_GameManager.h"
#include "platform/core/Log.h"
#include "platform/core/Math.h"
#include "platform/prefs/Prefs.h"

namespace wf {

void selectcar::onEnable() {
    for (auto& card : Allvehicledetails) {
        if (card.Speedimg) card.Speedimg->fillAmount = card.Speedfillvalue;
        if (card.Handlingimg) card.Handlingimg->fillAmount = card.Handlingfillvalue;
    }
    Checkcarstatus();
    _checkbuttonclickevent.subscribe(this, [this] { Checkcarstatus(); });
    if (Enableupgradeset) Enableupgradeset();
}

void selectcar::onDisable() {
    // Pairs with the subscription in onEnable, whose callback captures this object.
    _checkbuttonclickevent.unsubscribe(this);
    if (Enablenormalset) Enablenormalset();
}

// What the card's lock says it takes: the videos still to watch, or the coins.
std::string selectcar::priceText(size_t index) const {
    const C_GameManager* gm = C_GameManager::Instance();
    const int videos = gm && index < gm->WatchVideoCount.size() ? gm->WatchVideoCount[index] : 0;
    const int watched = videos > 0 ? prefs::getInt(PrefKeys::watch(videos), 0) : 0;
    // With 3 videos asked and 1 watched the text is "1/3 VIDEOS"; at 3 watched, or with none
    // asked, the coin price is shown.
    if (videos > 0 && watched < videos)
        return std::to_string(watched) + "/" + std::to_string(videos) + " VIDEOS";
    const C_PlayerVehicles* catalogue = C_PlayerVehicles::Instance();
    // The index is not checked here, so callers must pass one inside the catalogue, as
    // Checkcarstatus does.
    return std::to_string(catalogue ? catalogue->vehicles[index].price : 0);
}

void selectcar::Checkcarstatus() {
    C_PlayerVehicles* catalogue = C_PlayerVehicles::Instance();
    size_t known = catalogue ? catalogue->vehicles.size() : 0;
    if (Allvehicledetails.size() > known)
        log::error("selectcar: " + std::to_string(Allvehicledetails.size()) +
                   " cards but the catalogue lists " + std::to_string(known) +
                   " vehicles; the extra cards show as locked");
    for (size_t i = 0; i < Allvehicledetails.size(); ++i) {
        auto& card = Allvehicledetails[i];
        // The range test comes first, so ownership is never asked for a card beyond the catalogue.
        const bool owned = i < known && C_GameManager::vehicleOwned(static_cast<int>(i));
        if (i < known && card.vehicleprice) card.vehicleprice->setText(priceText(i));
        if (card.Lockset) card.Lockset->setActive(false);
        if (card.Selectset) card.Selectset->setActive(false);
        if (owned) {
            if (card.Selectset) card.Selectset->setActive(true);
        } else if (card.Lockset) {
            card.Lockset->setActive(true);
        }
    }
}

float selectcar::upgradedSpeedFill(float base, int engineLevel) {
    const float b = clamp01(base);
    return clamp01(b + (1.0f - b) * clamp01(static_cast<float>(engineLevel) / 100.0f));
}

void selectcar::Checkspeeddetalis(int indexvalue) {
    if (indexvalue < 0 || indexvalue >= static_cast<int>(Allvehicledetails.size())) return;
    const auto& card = Allvehicledetails[indexvalue];
    if (Speedimg)
        Speedimg->fillAmount =
            upgradedSpeedFill(card.Speedfillvalue, prefs::getInt(PrefKeys::EngineLevel, 0));
    if (Handlingimg) Handlingimg->fillAmount = card.Handlingfillvalue;
    // Recolours all cards, which also clears the previous highlight.
    for (size_t i = 0; i < Allvehicledetails.size(); ++i)
        if (auto& face = Allvehicledetails[i].Cardimg)
            face->color = static_cast<int>(i) == indexvalue ? shownColor : cardColor;
}

}  // namespace wf
