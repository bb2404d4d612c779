#include <functional>
#include <string>

#include "app/Autoplay.h"
#include "game/data/C_API.h"
#include "game/flow/AdPort.h"
#include "game/flow/C_GameManager.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventSystem.h"

// The autoplay's visits to the garage: upgrades bought with coins, then with videos, then back
// into a run.
namespace wf::app {

// Into the garage's upgrade view: purchases with coins, then upgrades paid with rewarded videos
// where the video badge shows (as a player short of coins does), then back to the menu and into
// the run. Each step waits from the time the shop was entered or its clock last restarted.
void Autoplay::stepShop(C_GameManager& gm, double inState) {
    if (inState < 0.3) return;
    GameObject* garage = gm.vehicleSelectMenu.get();
    const bool inGarage = garage && garage->activeInHierarchy();
    switch (shopStep_) {
        case ShopStep::OpenGarage:
            shopStep_ = ShopStep::CoinUpgrades;
            // The garage button opens the garage itself: opening it here as well would switch
            // screens twice for one press, and a replay, which has only the press, once.
            if (garage && !clickWired("C_GameManager", "Upgradeclicked")) {
                log::info("autoplay: no garage button is wired; opening the garage directly");
                gm.OpenMenu(garage);
                gm.Upgradeclicked();
            }
            return;
        case ShopStep::CoinUpgrades:
            if (inState >= 1.0) shopCoinUpgrades(gm, inGarage);
            return;
        case ShopStep::VideoUpgrades:
            shopVideoUpgrades(gm, inGarage);
            return;
        case ShopStep::BackToMenu:
            if (inState < 0.4) return;
            shopStep_ = ShopStep::StartRun;
            // The select button goes back to the menu itself.
            if (inGarage && !clickWired("C_GameManager", "SelectVehicle")) {
                log::info("autoplay: no select button is wired; leaving the garage directly");
                gm.SelectVehicle();
                gm.OpenMenu(gm.mainMenu.get());
            }
            stateSince_ = time::gameTime();
            return;
        case ShopStep::StartRun:
            if (inState < 0.6) return;
            current_.coinsBefore = C_API::GetCurrency();
            current_.popupPaidBefore = popups_.paidTotal();
            if (gm.playerVehicle) {
                current_.engineLevel = gm.playerVehicle->currentEngineLevel();
                current_.boostLevel = gm.playerVehicle->currentBoostLevel();
                current_.bonusLevel = gm.playerVehicle->currentBonusLevel();
            }
            gasDownAt_ = -1;
            gasLetGo_ = false;
            if (!clickWired("C_GameManager", "StartGame")) {
                log::info("autoplay: no play button is wired; starting the run directly");
                gm.StartGame();
            }
            enter(State::Driving);
            return;
    }
}

// The cheapest affordable level, one click a frame, while coins last.
void Autoplay::shopCoinUpgrades(C_GameManager& gm, bool inGarage) {
    if (coinUpgradesThisVisit_ == 0)
        keepCoins_ = static_cast<int>(C_API::GetCurrency() * persona_.keepCoins);
    if (inGarage && coinUpgradesThisVisit_ < persona_.coinUpgrades && chooseUpgrade(gm)) {
        ++coinUpgradesThisVisit_;
        return;
    }
    shopStep_ = ShopStep::VideoUpgrades;
    coinUpgradesThisVisit_ = 0;
    videosThisVisit_ = 0;
    videoPending_ = false;
}

void Autoplay::shopVideoUpgrades(C_GameManager& gm, bool inGarage) {
    if (videoPending_) {
        // The relay raises the level on a frame after the video.
        const bool raised = videoLevel_() > videoLevelBefore_;
        if (!raised && !videoWaitOver(shopVideo_)) return;
        videoPending_ = false;
        ++videosThisVisit_;
        if (!raised && !shopVideo_.opened) {
            // No video to watch: the rest of this visit goes on without videos.
            log::info("autoplay: no video came; going on without one");
            videosThisVisit_ = persona_.videoUpgrades;
        }
        return;
    }
    if (inGarage && Port<flow::AdPort>::get().available() &&
        videosThisVisit_ < persona_.videoUpgrades && startVideoUpgrade(gm)) {
        return;
    }
    shopStep_ = ShopStep::BackToMenu;
    stateSince_ = time::gameTime();
}

// The cheapest track the balance pays for with coins (its video badge hidden), bought through
// the garage's upgrade panel.
bool Autoplay::chooseUpgrade(C_GameManager& gm) {
    if (!gm.playerVehicle) return false;
    C_CarController& car = *gm.playerVehicle;
    struct Track {
        const char* name;
        Ref<ui::Button> button;
        Ref<GameObject> badge;
        int price;
        int level;
    } tracks[] = {
        {"engine", gm.upgradeEngine, gm.upgradeEnginewatchvideobutton,
         car.nextPriceForEngineUpgrade(), car.currentEngineLevel()},
        {"boost", gm.upgradeBoost, gm.upgradeBoostwatchvideobutton, car.nextPriceForBoostUpgrade(),
         car.currentBoostLevel()},
        {"bonus", gm.upgradeBonus, gm.upgradeBonuswatchvideobutton, car.nextPriceForBonusUpgrade(),
         car.currentBonusLevel()},
    };
    Track* best = nullptr;
    const int coins = C_API::GetCurrency() - keepCoins_;
    Track* affordable[3];
    int count = 0;
    for (Track& t : tracks) {
        if (!t.button || t.level >= 100 || t.price > coins) continue;
        if (t.badge && t.badge->activeInHierarchy()) continue;
        affordable[count++] = &t;
        if (!best || t.price < best->price) best = &t;
    }
    if (!best) return false;
    if (persona_.buy == Persona::Buy::Random) {
        best = affordable[choices_.below(count)];
    } else if (persona_.buy == Persona::Buy::EngineFirst && affordable[0] == &tracks[0]) {
        best = &tracks[0];
    }
    if (!best->button->gameObject().activeInHierarchy()) return false;
    if (!input::clickObject(best->button->gameObject())) return false;
    if (!current_.upgradeBought.empty()) current_.upgradeBought += ",";
    current_.upgradeBought += best->name;
    log::info(std::string("autoplay: bought a ") + best->name + " upgrade for " +
              std::to_string(best->price));
    return true;
}

// One upgrade of engine or boost (in turn) through its video badge.
bool Autoplay::startVideoUpgrade(C_GameManager& gm) {
    if (!gm.playerVehicle) return false;
    C_CarController& car = *gm.playerVehicle;
    struct Track {
        Ref<ui::Button> button;
        Ref<GameObject> badge;
        int level;
        std::function<int()> read;
    } tracks[] = {
        {gm.upgradeEngine, gm.upgradeEnginewatchvideobutton, car.currentEngineLevel(),
         [&car] { return car.currentEngineLevel(); }},
        {gm.upgradeBoost, gm.upgradeBoostwatchvideobutton, car.currentBoostLevel(),
         [&car] { return car.currentBoostLevel(); }},
    };
    for (int k = 0; k < 2; ++k) {
        Track& t = tracks[(videosThisVisit_ + k) % 2];
        if (!t.button || !t.badge || !t.badge->activeInHierarchy() || t.level >= 100) continue;
        if (!t.button->gameObject().activeInHierarchy()) continue;
        if (!input::clickObject(t.button->gameObject())) continue;
        Ref<C_CarController> carRef = &car;
        bool engine = (videosThisVisit_ + k) % 2 == 0;
        videoLevel_ = [carRef, engine] {
            C_CarController* c = carRef.get();
            return c ? (engine ? c->currentEngineLevel() : c->currentBoostLevel()) : 1000;
        };
        videoLevelBefore_ = t.level;
        startVideoWait(shopVideo_);
        videoPending_ = true;
        current_.videoUpgrades += 1;
        return true;
    }
    return false;
}

}  // namespace wf::app
