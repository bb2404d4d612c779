// The garage and theme operations of the session manager.
#include <algorithm>

#include "ads/AdPrefKeys.h"
#include "game/data/C_API.h"
#include "game/data/C_PlayerVehicles.h"
#include "game/data/PrefKeys.h"
#include "game/flow/AdPort.h"
#include "game/flow/C_GameManager.h"
#include "game/flow/LoadingPage.h"
#include "game/flow/Watchvideocallback.h"
#include "game/flow/selectcar.h"
#include "game/vehicle/C_Camera.h"
#include "game/vehicle/C_CarController.h"
#include "platform/core/Log.h"
#include "platform/physics/Rigidbody.h"
#include "platform/prefs/Prefs.h"
#include "presentation/PurchaseBurst.h"
#include "presentation/SoundManager.h"

namespace wf {

namespace {
void show(const Ref<ui::Button>& b, bool visible) {
    if (b) b->gameObject().setActive(visible);
}
void setActive(const Ref<GameObject>& o, bool active) {
    if (o) o->setActive(active);
}
// Gives null when there is no catalogue or the index is out of range, so callers need a single
// test. The pointer leads into the catalogue's own vector and must not be kept across a change of
// its size.
const C_PlayerVehicles::Vehicles* catalogueEntry(int index) {
    C_PlayerVehicles* c = C_PlayerVehicles::Instance();
    if (!c || index < 0 || index >= static_cast<int>(c->vehicles.size())) return nullptr;
    return &c->vehicles[index];
}
// Trials are kept in a static list that Watchadtrycar fills after a video. Being on it makes a
// vehicle usable but not owned.
bool onTrial(int index) {
    const auto& trial = C_GameManager::Previouscarindex;
    return std::find(trial.begin(), trial.end(), index) != trial.end();
}
}  // namespace

// The template's object name doubles as the pref key of ownership, so renaming a template changes
// where that flag is looked up. An empty result means there is no entry or no template, and the
// ownership methods stop there.
std::string C_GameManager::vehicleKey(int index) {
    const auto* e = catalogueEntry(index);
    return e && e->carController ? e->carController->name() : std::string();
}

int C_GameManager::vehiclePrice(int index) const {
    const auto* e = catalogueEntry(index);
    return e ? e->price : 0;
}

// Sets both ownership flags, one under the template's name and one under the index, in a single
// transaction. Calling it again for an owned vehicle writes the same values.
void C_GameManager::ownVehicle(int index) {
    std::string key = vehicleKey(index);
    if (key.empty()) return;
    prefs::Transaction own;
    C_API::SetBool(key, true);
    prefs::setInt(ads::AdPrefKeys::sportbike(index), 1);
}

// Either flag is enough. An entry without a template is not owned even if its index flag is set,
// because the empty key returns first.
bool C_GameManager::vehicleOwned(int index) {
    std::string key = vehicleKey(index);
    if (key.empty()) return false;
    return C_API::GetBool(key) || prefs::getInt(ads::AdPrefKeys::sportbike(index), 0) != 0;
}

void C_GameManager::hideAllVehicles() {
    for (auto& v : allPlayerVehicles)
        if (v) v->gameObject().setActive(false);
}

// Puts vehicle `index` on the spawn point as the one in use: parked, confined to the track's
// vertical plane.
void C_GameManager::showVehicle(int index) {
    // Hiding everything first keeps at most one vehicle on the spawn point. A bad index therefore
    // leaves none visible and playerVehicle null, which the other methods test for.
    hideAllVehicles();
    playerVehicle = index >= 0 && index < vehicleCount() ? allPlayerVehicles[index] : nullptr;
    if (!playerVehicle) {
        log::error("C_GameManager: no created vehicle at index " + std::to_string(index));
        return;
    }
    playerVehicle->isControllable = false;
    playerVehicle->gameObject().setActive(true);
    if (Rigidbody* body = playerVehicle->rigid.get()) {
        body->setMaxAngularVelocity(10);
        // What stays free is movement along Y and Z and rotation about X, the pitch.
        body->setConstraints(RigidbodyConstraints::FreezePositionX |
                             RigidbodyConstraints::FreezeRotationY |
                             RigidbodyConstraints::FreezeRotationZ);
    }
}

// ---- creating and showing ---------------------------------------------------------------------

void C_GameManager::SpawnAllVehicles() {
    C_PlayerVehicles* catalogue = C_PlayerVehicles::Instance();
    if (!catalogue) log::error("C_GameManager: no vehicle catalogue; the garage is empty");
    size_t n = catalogue ? catalogue->vehicles.size() : 0;
    // One slot per catalogue entry, null until filled. Failed entries keep their null slot, so an
    // index means the same vehicle here, in the catalogue and in the prefs.
    allPlayerVehicles.assign(n, nullptr);
    Vec3 at = spawnPoint ? spawnPoint->transform().localPosition() : Vec3::zero();
    if (!spawnPoint) log::error("C_GameManager: no spawn point; vehicles start at the origin");
    for (size_t i = 0; i < n; ++i) {
        const auto& entry = catalogue->vehicles[i];
        if (!entry.carController) {
            log::error("C_GameManager: catalogue entry " + std::to_string(i) + " has no template");
            continue;
        }
        GameObject* copy = GameObject::instantiate(*entry.carController, at, Quat::identity());
        // Copies start inactive; showVehicle later activates the one in use.
        copy->setActive(false);
        allPlayerVehicles[i] = copy->getComponent<C_CarController>();
        if (!allPlayerVehicles[i])
            log::error("C_GameManager: template " + entry.carController->name() +
                       " has no C_CarController");
    }
    // Saves from before vehicles carried their watch-to-unlock key get it for what they own.
    for (size_t i = 0; i < n; ++i) {
        const int index = static_cast<int>(i);
        if (C_API::GetBool(vehicleKey(index)) &&
            prefs::getInt(ads::AdPrefKeys::sportbike(index), 0) == 0)
            ownVehicle(index);
    }
    selectedVehicle = prefs::getInt(PrefKeys::SelectedVehicle, 0);
    selectedScene = prefs::getInt(PrefKeys::SelectedScene, 0);
    // A saved index can lie outside the catalogue: 7 with five vehicles falls back to 0. Only the
    // member is corrected here; the pref keeps its value until SelectVehicle writes it.
    if (selectedVehicle < 0 || selectedVehicle >= static_cast<int>(n)) {
        if (n > 0)
            log::error("C_GameManager: saved vehicle " + std::to_string(selectedVehicle) +
                       " is not in the catalogue; showing vehicle 0");
        selectedVehicle = 0;
    }
    SpawnVehicle();
}

// Redraws the garage for selectedVehicle and offers one of three things: select it if usable,
// watch videos for it, or buy it with coins. It reads ownership, trials and video counts afresh,
// so it must be called after a change to any of them.
void C_GameManager::SpawnVehicle() {
    showVehicle(selectedVehicle);
    CheckAllUpgrades();
    // With no vehicle to show, the buttons stay as they were and the cards are not told to
    // refresh.
    if (!playerVehicle) return;
    int price = vehiclePrice(selectedVehicle);
    // A vehicle priced at zero or less becomes owned the first time it is shown, so it takes the
    // usable branch below and stays owned if its price is raised later.
    if (price <= 0 && !vehicleOwned(selectedVehicle)) ownVehicle(selectedVehicle);
    bool usable = vehicleOwned(selectedVehicle) || onTrial(selectedVehicle);
    ui::Text* buyLabel =
        buyVehicleButton ? buyVehicleButton->getComponentInChildren<ui::Text>(true) : nullptr;
    if (usable) {
        show(selectVehicleButton, true);
        show(Watchvideotrybutton, false);
        show(buyVehicleButton, false);
        if (buyLabel) buyLabel->setText("");
        // Remembers the last usable vehicle shown. Closeupgrade and
        // Levelselectionbackbuttonpressed go back to it, so a locked vehicle that was only browsed
        // is not left in use.
        Lastunlockedindexvalue = selectedVehicle;
    } else {
        // The number of videos this vehicle asks for. At 0 the test below fails at once and the
        // vehicle is offered for coins.
        int r = 0;
        if (selectedVehicle < static_cast<int>(WatchVideoCount.size()))
            r = WatchVideoCount[selectedVehicle];
        else
            log::error("C_GameManager: WatchVideoCount has no entry for vehicle " +
                       std::to_string(selectedVehicle) + "; it is offered for coins");
        // The counter is stored under the number of videos needed, not under the vehicle's index.
        int w = prefs::getInt(PrefKeys::watch(r), 0);
        // With r = 3 and w = 1 the video button shows "1/3"; from w = 3 on the buy button takes
        // its place.
        if (w < r) {
            show(selectVehicleButton, false);
            show(Watchvideotrybutton, true);
            // Not buyable yet: the buy button of the previous vehicle must not stay up.
            show(buyVehicleButton, false);
            if (WatchVideoText)
                WatchVideoText->setText(std::to_string(w) + "/" + std::to_string(r));
        } else {
            if (buyVehicleButton) buyVehicleButton->interactable = true;
            show(buyVehicleButton, true);
            show(Watchvideotrybutton, false);
            show(selectVehicleButton, false);
            if (buyLabel) buyLabel->setNumber(price);
        }
    }
    if (_selectcar) _selectcar->Checkspeeddetalis(selectedVehicle);
    // What a purchase, a video or a trial changed shows on every card at once.
    selectcar::_checkbuttonclickevent.raise();
}

// ---- browsing and choosing --------------------------------------------------------------------

void C_GameManager::NextVehicle() {
    playButtonSound();
    if (vehicleCount() == 0) return;
    // Wraps at the end: with five vehicles, 4 is followed by 0.
    selectedVehicle = selectedVehicle + 1 >= vehicleCount() ? 0 : selectedVehicle + 1;
    SpawnVehicle();
}

void C_GameManager::PreviousVehicle() {
    playButtonSound();
    // Without this test an empty garage would step the index from 0 to -1.
    if (vehicleCount() == 0) return;
    selectedVehicle = selectedVehicle <= 0 ? vehicleCount() - 1 : selectedVehicle - 1;
    SpawnVehicle();
}

// Opens the vehicle of a tapped card. Unlike showVehicle, which only swaps the model, this moves
// the selection and redraws the buttons through SpawnVehicle.
void C_GameManager::Showvehicle(int index) {
    if (index < 0 || index >= vehicleCount()) {
        log::error("C_GameManager: no vehicle card " + std::to_string(index));
        return;
    }
    playButtonSound();
    selectedVehicle = index;
    SpawnVehicle();
}

void C_GameManager::SelectVehicle() {
    playButtonSound();
    // A vehicle on trial drives the coming run but is not saved.
    if (!onTrial(selectedVehicle)) prefs::setInt(PrefKeys::SelectedVehicle, selectedVehicle);
    if (selectedVehicle >= 0 && selectedVehicle < vehicleCount())
        playerVehicle = allPlayerVehicles[selectedVehicle];
    // SpawnVehicle shows the select button only for a usable vehicle and stores that index in
    // Lastunlockedindexvalue, so closing the upgrade view brings up the vehicle just chosen.
    Closeupgrade();
}

void C_GameManager::Closeupgrade() {
    if (playerCamera && playerCamera->Cameraanimator)
        playerCamera->Cameraanimator->setTrigger("Idle");
    // Must come before CheckAllUpgrades, which reads the levels and prices from the playerVehicle
    // set here. The browsed selectedVehicle is left alone.
    showVehicle(Lastunlockedindexvalue);
    // The prices are the vehicle in use's: the browsed one's must not stay on the labels.
    CheckAllUpgrades();
}

void C_GameManager::Upgradeclicked() {
    playButtonSound();
    if (playerCamera && playerCamera->Cameraanimator) {
        playerCamera->Cameraanimator->setTrigger("Upgrade");
        flow::adPage(flow::PageType::Upgrade, Currenthemenumber);
    }
}

void C_GameManager::BuyVehicle() {
    playButtonSound();
    int price = vehiclePrice(selectedVehicle);
    if (C_API::GetCurrency() >= price) {
        prefs::Transaction purchase;  // the vehicle and its price land together
        ownVehicle(selectedVehicle);
        C_API::ConsumeCurrency(price);
        // Has to follow ownVehicle, since it reads the ownership again to swap the buy button for
        // the select button. The celebration comes after it because it needs that select button
        // active.
        SpawnVehicle();
        celebrateVehicle();
    } else if (Port<flow::AdPort>::get().available()) {
        Port<flow::AdPort>::get().showToast("You have insufficient coins");
    }
}

void C_GameManager::WatchVideoToGetCarClicked() {
    if (!Port<flow::AdPort>::get().available()) return;
    // The video ends later, when this manager may be gone; the callback tests the reference before
    // using it.
    Ref<C_GameManager> self(this);
    Port<flow::AdPort>::get().showRewardVideoWithCallback([self](bool watched) {
        if (!watched || !self) return;
        prefs::Transaction unlock;  // the video count and the owned flag land together
        C_GameManager& gm = *self;
        playButtonSound();
        int index = gm.selectedVehicle;
        int r = index >= 0 && index < static_cast<int>(gm.WatchVideoCount.size())
                    ? gm.WatchVideoCount[index]
                    : 0;
        std::string key = PrefKeys::watch(r);
        prefs::setInt(key, prefs::getInt(key, 0) + 1);
        int stored = prefs::getInt(key, 0);
        if (gm.WatchVideoText)
            gm.WatchVideoText->setText(std::to_string(stored) + "/" + std::to_string(r));
        // With r = 3 and 2 videos stored, this one makes 3: the label reads "3/3" and the vehicle
        // is owned without spending coins.
        if (stored >= r) {
            ownVehicle(index);
            gm.SpawnVehicle();
            gm.celebrateVehicle();
        } else {
            selectcar::_checkbuttonclickevent.raise();  // the card's video count too
        }
    });
}

void C_GameManager::Watchadtrycar() {
    Ref<C_GameManager> self(this);
    // There is one handler slot, shared with upgrade(), so each request replaces the handler
    // before it. It must be filled before Watchvideofunc starts the video.
    Watchvideocallback::watchdideocallbackevent = [self] {
        if (!self) return;
        // A vehicle is listed once, however often it is tried. The redraw that follows finds it on
        // trial and shows the select button.
        if (!onTrial(self->selectedVehicle)) Previouscarindex.push_back(self->selectedVehicle);
        self->SpawnVehicle();
    };
    if (Watchvideocallback* relay = Watchvideocallback::Instance()) relay->Watchvideofunc();
}

// ---- upgrades ---------------------------------------------------------------------------------

namespace {
// A snapshot of one upgrade track: the pref its level is written to, the level now and the price
// of the next one. It does not follow later changes, so take a new one after a write.
struct TrackInfo {
    const char* key;
    int level;
    int price;
};
// The numbers are the values of Track cast to int, and anything other than 0 or 1 is taken as the
// bonus track. The key does not depend on the car.
TrackInfo trackInfo(const C_CarController& car, int track) {
    switch (track) {
        case 0:
            return {PrefKeys::EngineLevel, car.currentEngineLevel(),
                    car.nextPriceForEngineUpgrade()};
        case 1:
            return {PrefKeys::BoostLevel, car.currentBoostLevel(), car.nextPriceForBoostUpgrade()};
        default:
            return {PrefKeys::BonusLevel, car.currentBonusLevel(), car.nextPriceForBonusUpgrade()};
    }
}
}  // namespace

// Raises one track by a level, paid by a video if the track's badge is up and by coins otherwise.
void C_GameManager::upgrade(Track track) {
    playButtonSound();
    if (!playerVehicle) return;
    int t = static_cast<int>(track);
    TrackInfo info = trackInfo(*playerVehicle, t);
    if (info.level >= 100) return;
    const Ref<GameObject>& badge = track == Track::Engine  ? upgradeEnginewatchvideobutton
                                   : track == Track::Boost ? upgradeBoostwatchvideobutton
                                                           : upgradeBonuswatchvideobutton;
    // The badge holds the verdict of CheckAllUpgrades: with 300 coins against a price of 500 it is
    // up and a video pays. The coin branch does not compare again, so the badges must be refreshed
    // whenever the coins change.
    if (badge && badge->activeSelf()) {
        Ref<C_GameManager> self(this);
        Watchvideocallback::watchdideocallbackevent = [self, t] {
            if (!self || !self->playerVehicle) return;
            // Read again when the video ends, so the step starts from the level of that moment and
            // not from the one at the press.
            TrackInfo now = trackInfo(*self->playerVehicle, t);
            prefs::setInt(now.key, now.level + 1);
            self->CheckAllUpgrades();
            self->celebrateUpgrade(static_cast<Track>(t));
        };
        if (Watchvideocallback* relay = Watchvideocallback::Instance()) relay->Watchvideofunc();
    } else {
        prefs::Transaction purchase;  // the coins and the level land together
        C_API::ConsumeCurrency(info.price);
        prefs::setInt(info.key, info.level + 1);
        celebrateUpgrade(track);
    }
    // After a coin purchase this shows the new level, price and badges. On the video path it runs
    // before the reward, which is why the handler refreshes by itself.
    CheckAllUpgrades();
}

// The bought item's button pops with a burst; the coin counter counts the price down.
void C_GameManager::celebrateUpgrade(Track track) {
    const Ref<ui::Button>& b = track == Track::Engine  ? upgradeEngine
                               : track == Track::Boost ? upgradeBoost
                                                       : upgradeBonus;
    if (b) PurchaseBurst::Celebrate(&b->gameObject());
}

// The burst sits on the select button because the buy and video buttons are hidden once the
// vehicle is owned. Nothing plays if a parent of the button is hidden.
void C_GameManager::celebrateVehicle() {
    if (selectVehicleButton && selectVehicleButton->gameObject().activeInHierarchy())
        PurchaseBurst::Celebrate(&selectVehicleButton->gameObject());
}

void C_GameManager::UpgradeEngine() {
    upgrade(Track::Engine);
}
void C_GameManager::UpgradeBoost() {
    upgrade(Track::Boost);
}
void C_GameManager::UpgradeBonus() {
    upgrade(Track::Bonus);
}

// Redraws the upgrade panel for playerVehicle and sets the badges by which upgrade() picks the way
// to pay. It must run after showVehicle and after each change of level or coins.
void C_GameManager::CheckAllUpgrades() {
    if (!playerVehicle) return;
    const C_CarController& car = *playerVehicle;
    TrackInfo tracks[3] = {trackInfo(car, 0), trackInfo(car, 1), trackInfo(car, 2)};
    // These arrays share the order of tracks, engine, boost, bonus, so one index addresses the
    // same track in all of them.
    Ref<ui::Text>* levels[3] = {&upgradeEngineLevel, &upgradeBoostLevel, &upgradeBonusLevel};
    Ref<ui::Text>* prices[3] = {&upgradeEngineLevelPrice, &upgradeBoostLevelPrice,
                                &upgradeBonusLevelPrice};
    Ref<GameObject>* badges[3] = {&upgradeEnginewatchvideobutton, &upgradeBoostwatchvideobutton,
                                  &upgradeBonuswatchvideobutton};
    Ref<ui::Button>* buttons[3] = {&upgradeEngine, &upgradeBoost, &upgradeBonus};
    for (int i = 0; i < 3; ++i)
        if (*levels[i]) (*levels[i])->setText("Level: " + std::to_string(tracks[i].level));
    // A track at its top level sells nothing more: no price to show.
    for (int i = 0; i < 3; ++i) {
        if (!*prices[i]) continue;
        if (tracks[i].level >= 100)
            (*prices[i])->setText("MAX");
        else
            (*prices[i])->setNumber(tracks[i].price);
    }
    for (int i = 0; i < 3; ++i) setActive(*badges[i], false);
    if (PlaneName) PlaneName->setText("Plane " + std::to_string(selectedVehicle + 1));
    int coins = C_API::GetCurrency();
    for (int i = 0; i < 3; ++i) {
        // At level 100 the badge goes up whatever the coins, but upgrade() returns before looking
        // at it.
        if (coins < tracks[i].price || tracks[i].level >= 100)
            setActive(*badges[i], true);
        else if (*buttons[i])
            (*buttons[i])->interactable = true;
    }
    if (_selectcar) _selectcar->Checkspeeddetalis(selectedVehicle);
}

// ---- themes -----------------------------------------------------------------------------------

void C_GameManager::SelectScene(int sceneIndex) {
    if (C_API::CheckLevel(sceneIndex))
        Gotolevel(sceneIndex);
    else
        setActive(lockedSceneMenu, true);
}

void C_GameManager::Gotolevel(int indexvalue) {
    // Saved before the page is checked, so the choice is kept even when loading cannot start.
    prefs::setInt(PrefKeys::SelectedScene, indexvalue);
    if (!_loadingpage) {
        log::error("C_GameManager: no loading page; theme " + std::to_string(indexvalue) +
                   " is not loaded");
        return;
    }
    // The page gets its target through this static, so it is set before the page is activated and
    // started. Index 2 gives "Theme2".
    LoadingPage::Levelname = "Theme" + std::to_string(indexvalue);
    _loadingpage->gameObject().setActive(true);
    _loadingpage->Gotolevel();
}

void C_GameManager::Closethemebutton() {
    setActive(sceneSelectMenu, false);
    setActive(mainMenu, true);
}

void C_GameManager::Levelselectionbackbuttonpressed() {
    // Drops a vehicle that was only browsed by moving the selection itself back, which
    // Closeupgrade does not do.
    selectedVehicle = Lastunlockedindexvalue;
    showVehicle(selectedVehicle);
    CheckAllUpgrades();
}

}  // namespace wf
