/*
 * Carries one level scene through its session: start() readies the menus and level length,
 * StartGame() begins a run, Launch() marks the take-off, and update() scores every frame until the
 * crashed vehicle has lain still long enough for FinishGame(). The result choices then pay through
 * payAndReload(), which loads a level scene again, so per-run fields are not reset here. Calls
 * from the vehicle arrive through a session port, with flip and drag points passed on as events.
 * gameStarted gates both update methods, while the static theme number carries progress into the
 * next scene.
 */
#include "game/flow/C_GameManager.h"

#include <cmath>
#include <cstdlib>

#include "game/data/C_API.h"
#include "game/data/C_PlayerVehicles.h"
#include "game/data/C_Settings.h"
#include "game/data/PrefKeys.h"
#include "game/flow/AdPort.h"
#include "game/flow/C_InputManager.h"
#include "game/flow/LoadingPage.h"
#include "game/flow/Selecttheme.h"
#include "game/flow/Watchvideocallback.h"
#include "game/flow/selectcar.h"
#include "game/vehicle/C_Camera.h"
#include "game/vehicle/C_CarController.h"
#include "game/vehicle/C_Finisher.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Math.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/prefs/Prefs.h"
#include "platform/render/RenderSystem.h"
#include "platform/ui/EventSystem.h"
#include "presentation/C_AudioSource.h"
#include "presentation/CameraFlight.h"
#include "presentation/SoundManager.h"

namespace wf {

namespace {
// A null reference is skipped in these three helpers, so a scene may leave out a panel, button or
// effect without its callers testing for it.
void show(const Ref<ui::Button>& b, bool visible) {
    if (b) b->gameObject().setActive(visible);
}
void setActive(const Ref<GameObject>& o, bool active) {
    if (o) o->setActive(active);
}
void trigger(const Ref<GameObject>& panel, const char* name) {
    if (!panel) return;
    if (auto* a = panel->getComponent<render::Animator>()) a->setTrigger(name);
}

// The pin's signed angle about the world z axis. Read back from a rotation, an angle set on a
// border comes out a float step off (25 reads 24.999998) and would fall into the wrong field;
// rounding to a thousandth of a degree puts it back, far finer than a player can stop the pin.
float pinAngle(const Transform& pin) {
    // For example 24.999998 becomes 24999.998, rounds to 25000 and returns as 25, which
    // SpinMultiplier() pays as 3 instead of 4.
    const float a = wrapAngle180(pin.eulerAngles().z);
    return std::round(a * 1000.0f) / 1000.0f;
}
}  // namespace

// Each string is the name under which the visitor meets the member, so renaming a member does not
// require changing its string. The private paid_ and finalScore_ are not visited.
void C_GameManager::visitFields(FieldVisitor& v) {
    v.field("mainMenu", mainMenu);
    v.field("vehicleSelectMenu", vehicleSelectMenu);
    v.field("sceneSelectMenu", sceneSelectMenu);
    v.field("lockedSceneMenu", lockedSceneMenu);
    v.field("gameMenu", gameMenu);
    v.field("finishMenu", finishMenu);
    v.field("Flagobj", Flagobj);
    v.field("Settingspage", Settingspage);
    v.field("_loadingpage", _loadingpage);
    v.field("_selectcar", _selectcar);
    v.field("playerVehicle", playerVehicle);
    v.field("playerCamera", playerCamera);
    v.field("spawnPoint", spawnPoint);
    v.field("finishPoint", finishPoint);
    v.field("launchPosition", launchPosition);
    v.field("allPlayerVehicles", allPlayerVehicles);
    v.field("speed", speed);
    v.field("launchSpeed", launchSpeed);
    v.field("distance", distance);
    v.field("maxDistance", maxDistance);
    v.field("selectedVehicle", selectedVehicle);
    v.field("selectedScene", selectedScene);
    v.field("Vehicleunlocked", Vehicleunlocked);
    v.field("score", score);
    v.field("crashScore", crashScore);
    v.field("bonusScore", bonusScore);
    v.field("scoreMultiplier", scoreMultiplier);
    v.field("PlaneName", PlaneName);
    v.field("cashText", cashText);
    v.field("speedText", speedText);
    v.field("scoreText", scoreText);
    v.field("launchspeedText", launchspeedText);
    v.field("distanceText", distanceText);
    v.field("maxDistanceText", maxDistanceText);
    v.field("destructionText", destructionText);
    v.field("bonusText", bonusText);
    v.field("Steering", Steering);
    v.field("slider", slider);
    v.field("WatchVideoCount", WatchVideoCount);
    v.field("Highestdistancetext", Highestdistancetext);
    v.field("selectVehicleButton", selectVehicleButton);
    v.field("buyVehicleButton", buyVehicleButton);
    v.field("Watchvideotrybutton", Watchvideotrybutton);
    v.field("restartSceneButton", restartSceneButton);
    v.field("nextSceneButton", nextSceneButton);
    v.field("WatchVideoText", WatchVideoText);
    v.field("Boosterimg", Boosterimg);
    v.field("Boosterfillamount", Boosterfillamount);
    v.field("launchSpeedSlider", launchSpeedSlider);
    v.field("distanceSlider", distanceSlider);
    v.field("Distancefillbar", Distancefillbar);
    v.field("speedNeedle", speedNeedle);
    v.field("speedNeedleMinAngle", speedNeedleMinAngle);
    v.field("speedNeedleMaxAngle", speedNeedleMaxAngle);
    v.field("Nextbuttonimg", Nextbuttonimg);
    v.field("Alllevelimgs", Alllevelimgs);
    v.field("upgradeEngine", upgradeEngine);
    v.field("upgradeBoost", upgradeBoost);
    v.field("upgradeBonus", upgradeBonus);
    v.field("upgradeEnginewatchvideobutton", upgradeEnginewatchvideobutton);
    v.field("upgradeBoostwatchvideobutton", upgradeBoostwatchvideobutton);
    v.field("upgradeBonuswatchvideobutton", upgradeBonuswatchvideobutton);
    v.field("upgradeEngineLevel", upgradeEngineLevel);
    v.field("upgradeEngineLevelPrice", upgradeEngineLevelPrice);
    v.field("upgradeBoostLevel", upgradeBoostLevel);
    v.field("upgradeBoostLevelPrice", upgradeBoostLevelPrice);
    v.field("upgradeBonusLevel", upgradeBonusLevel);
    v.field("upgradeBonusLevelPrice", upgradeBonusLevelPrice);
    v.field("HintControls", HintControls);
    v.field("BlastEffect", BlastEffect);
    v.field("FireEffect", FireEffect);
    v.field("finisher", finisher);
    v.field("gameStarted", gameStarted);
    v.field("gameCompleted", gameCompleted);
    v.field("sceneUnlockedAsDefault", sceneUnlockedAsDefault);
    v.field("startPos", startPos);
    v.field("endPos", endPos);
    v.field("diff", diff);
    v.field("isBlast", isBlast);
    v.field("timer", timer);
    v.field("Paperblast", Paperblast);
    v.field("Paperblast2", Paperblast2);
    v.field("Pinanimator", Pinanimator);
    v.field("multiplier", multiplier);
    v.field("Tryfreebtn", Tryfreebtn);
    v.field("Flipbonusobj", Flipbonusobj);
    v.field("Dragbounsobj", Dragbounsobj);
    v.field("Assignflipbounstext", Assignflipbounstext);
    v.field("Assigndragbounstext", Assigndragbounstext);
    v.field("Flipscore", Flipscore);
    v.field("Dragscore", Dragscore);
}

// May return null when the scene holds no manager, so callers test the result before using it.
C_GameManager* C_GameManager::Instance() {
    if (!instance) instance = findObjectOfType<C_GameManager>();
    return instance.get();
}

// ---- creation, enable, start ------------------------------------------------------------------

namespace {
// The session as the vehicle sees it: whichever session manager is current.
class SessionAdapter final : public SessionPort {
public:
    // The manager is looked up on each call instead of being stored, because this adapter outlives
    // the scene whose manager it serves.
    void launch() override {
        if (C_GameManager* gm = C_GameManager::Instance()) gm->Launch();
    }
    // Without an input manager the vehicle reads 0, the same as no throttle.
    float motorInput() override {
        C_InputManager* in = C_InputManager::Instance();
        return in ? in->sample() : 0.0f;
    }
    // Reaching the finish only sets the flag. The run goes on until the vehicle has crashed and
    // come to rest, and FinishGame() then reads the flag to choose between win and loss.
    void finishReached() override {
        if (C_GameManager* gm = C_GameManager::Instance()) gm->gameCompleted = true;
    }
    // Goes through the static event, so the report reaches a manager only while it is enabled and
    // subscribed.
    void flipScored(int score) override {
        if (C_GameManager::_checkflipnowevent.hasSubscribers())
            C_GameManager::_checkflipnowevent.raise(score);
    }
    void dragScored(int score) override {
        if (C_GameManager::_checkdragowevent.hasSubscribers())
            C_GameManager::_checkdragowevent.raise(score);
    }
};
}  // namespace

void C_GameManager::awake() {
    if (C_Settings* s = C_Settings::Instance())
        time::setTargetFrameRate(s->targetFrameRate);
    else
        log::error("C_GameManager: no settings asset; the frame rate stays as it is");
    if (sceneUnlockedAsDefault) C_API::UnlockLevel(1);
    // With a trial theme set (0 or above) the scene name is not read, and the static number keeps
    // the value it had before the load.
    if (Selecttheme::Temporaryunlockedtheme < 0) {
        const std::string& name = scenes::activeScene().name();
        char* end = nullptr;
        // Skips the five letters of "Theme", so "Theme3" leaves "3". A name of five characters or
        // fewer leaves an empty string, which the check below rejects.
        const char* digits = name.size() > 5 ? name.c_str() + 5 : "";
        long n = std::strtol(digits, &end, 10);
        // The whole rest of the name has to be a number: "Theme3b" stops at the b and falls back
        // to theme 1, just as a name without digits does.
        if (end == digits || *end != '\0') {
            log::error("C_GameManager: scene '" + name +
                       "' carries no theme number after 'Theme'; playing it as theme 1");
            n = 1;
        }
        Currenthemenumber = static_cast<int>(n);
    }
    // Written on every load, so theme 1 is open again even after Reset() has deleted all
    // preferences.
    C_API::SetBool(PrefKeys::theme(1), true);
    // This list is static and would otherwise carry the trials of the previous scene into this
    // one.
    Previouscarindex.clear();
    selectedVehicle = 0;

    // The vehicle library calls up into the session through its port.
    static SessionAdapter session;
    // The port is given a pointer, so the adapter is a function static: it stays valid after this
    // manager is destroyed, and a later awake() installs the same object again.
    Port<SessionPort>::install(&session);
}

// The handlers capture a raw this. onDisable() has to remove all four registrations, or an event
// could call into a destroyed manager; add new ones in both places.
void C_GameManager::onEnable() {
    C_API::OnPlayerCoinsChanged.subscribe(this, [this](int) { onCoinsChanged(); });
    _checkflipnowevent.subscribe(this, [this](int s) { Showflipobjnow(s); });
    _checkdragowevent.subscribe(this, [this](int s) { Showdragobjnow(s); });
    input::onBack(this, [this] { return backFromMenu(); });
}

void C_GameManager::onDisable() {
    C_API::OnPlayerCoinsChanged.unsubscribe(this);
    _checkflipnowevent.unsubscribe(this);
    _checkdragowevent.unsubscribe(this);
    input::removeBackHandler(this);
}

// The locked-theme popup is tested first because it can lie over a menu that is active too: one
// press closes the popup and leaves the menu beneath it open.
bool C_GameManager::backFromMenu() {
    auto shown = [](const Ref<GameObject>& o) { return o && o->activeInHierarchy(); };
    if (shown(lockedSceneMenu)) {
        playButtonSound();
        setActive(lockedSceneMenu, false);
        return true;
    }
    if (shown(vehicleSelectMenu)) {
        Closeupgrade();
        OpenMenu(mainMenu.get());
        return true;
    }
    if (shown(sceneSelectMenu)) {
        Levelselectionbackbuttonpressed();
        OpenMenu(mainMenu.get());
        return true;
    }
    return false;
}

void C_GameManager::start() {
    flow::adPage(flow::PageType::Menu, Currenthemenumber);
    invoke([this] { OpenMenu(mainMenu.get()); }, 1.0f);
    int coins = C_API::GetCurrency();
    for (auto& t : cashText)
        if (t) t->setNumber(coins);
    SpawnAllVehicles();
    if (C_Finisher* f = findObjectOfType<C_Finisher>()) {
        finisher = f;
        finishPoint = &f->gameObject();
        // Straight-line length from spawn to finish, the full scale of the progress bars. If
        // either point is missing, the value already in maxDistance stays, 500 unless the scene
        // sets another.
        if (spawnPoint)
            maxDistance = wf::distance(spawnPoint->transform().position(),
                                       finishPoint->transform().position());
        // Has to follow the assignment of finishPoint, since SliderSetup() takes the end of its
        // range from it.
        SliderSetup();
    } else {
        log::error("C_GameManager: the scene has no finish trigger; the level length stays " +
                   std::to_string(static_cast<int>(maxDistance)) + " m");
    }
    for (auto& t : maxDistanceText)
        if (t) t->setNumber(roundToInt(maxDistance), " M");
}

void C_GameManager::onCoinsChanged() {
    int coins = C_API::GetCurrency();
    for (auto& t : cashText)
        if (t) t->setNumber(coins);
    CheckAllUpgrades();
}

// The slider works in world z, not in metres driven: a spawn at 10 and a finish at 510 give a
// range of 10 to 510 and a diff of -500. A missing point counts as z 0. During a run update()
// replaces the value with the vehicle's own z.
void C_GameManager::SliderSetup() {
    float spawnZ = spawnPoint ? spawnPoint->transform().position().z : 0.0f;
    float finishZ = finishPoint ? finishPoint->transform().position().z : 0.0f;
    startPos = spawnZ;
    endPos = finishZ;
    diff = -std::fabs(startPos - endPos);
    if (slider) {
        slider->setMinValue(spawnZ);
        slider->setMaxValue(finishZ);
        slider->setValue(diff);
    }
}

// ---- panels -----------------------------------------------------------------------------------

void C_GameManager::OpenMenu(GameObject* activeMenu) {
    playButtonSound();
    // Asked before anything is hidden: the garage is still active at this moment, which is how
    // leaving it is recognised, whichever panel opens next.
    if (vehicleSelectMenu && vehicleSelectMenu->activeInHierarchy())
        flow::adAction(flow::Actiontype::Upgrade_Play, Currenthemenumber);
    trigger(mainMenu, "Out");
    trigger(vehicleSelectMenu, "Out");
    trigger(sceneSelectMenu, "Out");
    trigger(gameMenu, "Out");
    trigger(finishMenu, "Out");
    // The delay leaves the "Out" animations a quarter of a second on screen. The target is usually
    // among the panels hidden here, so this step has to run before the one that shows it; in the
    // other order the new panel would vanish at once.
    invoke(
        [this] {
            setActive(mainMenu, false);
            setActive(vehicleSelectMenu, false);
            setActive(sceneSelectMenu, false);
            setActive(lockedSceneMenu, false);
            setActive(gameMenu, false);
            setActive(finishMenu, false);
        },
        0.25f);
    // A Ref instead of the raw pointer, so a panel destroyed during the delay tests as null and is
    // not touched.
    Ref<GameObject> target(activeMenu);
    invoke(
        [this, target] {
            if (target) {
                target->setActive(true);
                log::info("screen: " + target->name());
            }
            // Tested only after the target is active, so the page is reported when the theme menu
            // has really opened.
            if (sceneSelectMenu && sceneSelectMenu->activeInHierarchy())
                flow::adPage(flow::PageType::LvlSelection, Currenthemenumber);
        },
        0.26f);
}

void C_GameManager::Opensettingspage() {
    playButtonSound();
    setActive(Settingspage, true);
}

// ---- the run ----------------------------------------------------------------------------------

void C_GameManager::StartGame() {
    playButtonSound();
    OpenMenu(gameMenu.get());
    // From here on update() and fixedUpdate() do their work, though both still return early when
    // there is no vehicle.
    gameStarted = true;
    if (!playerVehicle) {
        log::error("C_GameManager: StartGame without a vehicle in use");
    } else {
        playerVehicle->isControllable = true;
        showOnProgressBar(*playerVehicle);
        if (playerCamera) {
            playerCamera->playerCar = playerVehicle;
            flyIntoRun();
        }
        const auto& clip = playerVehicle->engineStartClip;
        SoundOptions opts;
        opts.minDistance = 5;
        opts.maxDistance = 50;
        newSound(&playerVehicle->gameObject(), clip, opts);
    }
    if (OnGameStarted.hasSubscribers()) OnGameStarted.raise();
    // The distance counts from where the vehicle stands at the start of the run. Launch() does not
    // move this point, so the drive up to the take-off is included.
    if (playerVehicle) launchPosition = playerVehicle->transform().position();
    flow::adAction(flow::Actiontype::Menu_Play, Currenthemenumber);
    flow::adPage(flow::PageType::InGame, Currenthemenumber);
}

// The view flies from the menu into the chase pose, where someone watches: headless runs keep
// the hard cut (the flight only moves the picture).
void C_GameManager::flyIntoRun() {
    render::RenderSystem* screen = render::RenderSystem::instance();
    if (!screen || screen->headless()) return;
    if (auto* flight = playerCamera->getComponentInChildren<CameraFlight>(true))
        flight->Begin(playerVehicle ? &playerVehicle->gameObject() : nullptr);
}

// The bar's marker is the vehicle in use: a plane flies where the cars drive.
void C_GameManager::showOnProgressBar(const C_CarController& car) {
    if (!slider || !slider->handleRect || !car.progressIcon) return;
    if (auto* marker = slider->handleRect->gameObject().getComponent<ui::Image>())
        marker->sprite = car.progressIcon;
}

void C_GameManager::Launch() {
    if (!playerVehicle) return;
    // Keeps the speed at take-off. Once it is no longer 0, update() fills the launch speed labels,
    // which are blank before.
    launchSpeed = playerVehicle->speed;
    // Ends the driving phase and opens the boost phase: fixedUpdate() ignores the boost button
    // while the vehicle is controllable.
    playerVehicle->isControllable = false;
    if (playerCamera) {
        playerCamera->distance = 15;
        if (auto* a = playerCamera->getComponentInChildren<render::Animator>(true))
            a->setTrigger("Launch");
    }
    if (OnPlayerLaunched.hasSubscribers()) OnPlayerLaunched.raise();
    Boosterfillamount = 1;
    if (Boosterimg) Boosterimg->fillAmount = 1;
}

// With a factor of 1.5, distance 200.5, crash score 100, flip 20 and drag 30: the base is 300.5, t
// is 450 and b is 300. The bonus is 50 + 150 = 200, the running score 50 + 450 + 200 = 700 and the
// final score 50 + 200 + 300 = 550. Both products are cut to whole numbers before the subtraction,
// so rounding them instead would shift payouts.
C_GameManager::Scoring C_GameManager::ComputeScore(int bonusLevel, float distance, int crashScore,
                                                   int flipScore, int dragScore) {
    Scoring s;
    float m = upgradeFactor(bonusLevel);
    float bf = distance + static_cast<float>(crashScore);
    int t = static_cast<int>(m * bf);
    int b = static_cast<int>(bf);
    s.scoreMultiplier = m;
    s.bonusScore = flipScore + dragScore + (t - b);
    s.score = flipScore + dragScore + t + s.bonusScore;
    // Starts from b where the running score starts from t, so the payout is lower than the label
    // by t - b, the share the bonus upgrade added. With a factor of 1 the two are equal.
    s.finalScore = flipScore + dragScore + s.bonusScore + b;
    return s;
}

void C_GameManager::setLabels(std::vector<Ref<ui::Text>>& labels, float value) {
    int n = roundToInt(value);
    for (auto& t : labels)
        if (t) t->setNumber(n);
}

void C_GameManager::update() {
    if (!playerVehicle || !gameStarted) return;
    C_CarController& car = *playerVehicle;
    Vec3 carPos = car.transform().position();

    // startPos now holds the vehicle's current z and no longer the spawn's, in the same units as
    // the slider's range.
    startPos = carPos.z;
    if (finishPoint) endPos = finishPoint->transform().position().z;
    if (slider) slider->setValue(startPos);

    // A zero vector stands for no recorded start, and distance then keeps its last value.
    if (!(launchPosition == Vec3::zero())) distance = wf::distance(carPos, launchPosition);
    speed = car.speed;
    crashScore = car.crashScore;

    // Computed afresh from the current totals each frame, so nothing accumulates here and a
    // skipped frame loses no points.
    Scoring s = ComputeScore(car.currentBonusLevel(), distance, crashScore, Flipscore, Dragscore);
    scoreMultiplier = s.scoreMultiplier;
    bonusScore = s.bonusScore;
    score = s.score;
    finalScore_ = s.finalScore;

    setLabels(speedText, speed);
    if (launchSpeed == 0.0f) {
        for (auto& t : launchspeedText)
            if (t) t->setText("");
    } else {
        setLabels(launchspeedText, launchSpeed);
    }
    setLabels(distanceText, distance);
    for (auto& t : scoreText)
        if (t) t->setNumber(score);
    for (auto& t : destructionText)
        if (t) t->setNumber(crashScore);
    for (auto& t : bonusText)
        if (t) t->setNumber(bonusScore);

    if (launchSpeedSlider) launchSpeedSlider->setValue(car.boostTime);
    // The guard avoids a division by zero when spawn and finish coincide, and the clamp keeps the
    // bars full for a vehicle that flies past the finish.
    float progress = clamp01(maxDistance != 0.0f ? distance / maxDistance : 0.0f);
    if (distanceSlider) distanceSlider->setValue(progress);
    if (Distancefillbar) Distancefillbar->fillAmount = progress;

    if (speedNeedle) {
        Transform& needle = speedNeedle->transform();
        Vec3 e = needle.localEulerAngles();
        // Maps 0 to 260 linearly onto the needle's two angles and holds it at the ends outside
        // that range. With the default angles 0 and -275, a speed of 130 gives -137.5.
        e.z = speedNeedleMinAngle + (speedNeedleMaxAngle - speedNeedleMinAngle) *
                                        std::min(1.0f, std::max(0.0f, speed / 260.0f));
        needle.setLocalEulerAngles(e);
    }

    // Entered on every frame in which the wreck is slower than 1. If it picks up speed again the
    // timer only pauses, so the wait adds up all the slow frames.
    if (car.isCrashed && car.speed < 1.0f) {
        setActive(Paperblast, true);
        if (playerCamera) {
            playerCamera->height = 5;
            playerCamera->distance = 30;
            playerCamera->rotation.x = 35;
        }
        if (Flagobj) {
            // Placed again each frame, 4 along x and 1 below the vehicle's position, so the flag
            // follows a wreck that still creeps.
            Flagobj->transform().setPosition(carPos + Vec3(4, 0, 0) + Vec3(0, -1, 0));
            Flagobj->setActive(true);
        }
        // The surrounding block repeats each frame; without this flag a new blast, fire and sound
        // would start every time.
        if (!isBlast) {
            playExplosionSound();
            if (BlastEffect) GameObject::instantiate(*BlastEffect, &car.transform());
            if (FireEffect) GameObject::instantiate(*FireEffect, &car.transform());
            isBlast = true;
        }
        timer += time::deltaTime();
        if (timer > 4.0f && gameStarted) {
            prefs::Transaction result;  // the theme unlock and the best distance land together
            FinishGame();
            endOfRunRecord();
            // Restart(), CheckAndLoadNextScene() and Freecoinsclicked() pay out of score, so it
            // has to hold the final value by now. FinishGame() has cleared gameStarted, so
            // update() cannot overwrite it.
            score =
                finalScore_;  // F + D + bonus + B of this frame; the labels keep the running one
        }
    }
}

void C_GameManager::fixedUpdate() {
    if (!playerVehicle || !gameStarted) return;
    C_CarController& car = *playerVehicle;
    // Boost exists only after the take-off: the vehicle must have launched and no longer be under
    // driving control.
    if (car.isControllable || !car.Islaunched) return;
    // Without a gauge image the remaining boost time stands in for its fill.
    float fill = Boosterimg ? Boosterimg->fillAmount : car.boostTime / 3.0f;
    // The gauge's fill decides whether boost is left, which is why Launch() sets it to 1. Letting
    // go of the button switches the effect off but keeps the remaining time for the next press.
    if (fill > 0.0f && C_InputManager::boostHeld()) {
        car.boostTime -= time::fixedDeltaTime();
        // Three seconds make a full gauge, so 1.5 s left shows 0.5. The clamp turns a slightly
        // negative time into exactly 0, which fails the test above on the next step.
        if (Boosterimg) Boosterimg->fillAmount = clamp01(car.boostTime / 3.0f);
        car.Applyboostertovehicle();
    } else {
        car.Disableboostereffect();
    }
}

void C_GameManager::Showflipobjnow(int s) {
    if (Flipbonusobj) {
        Flipbonusobj->setActive(true);
        if (Assignflipbounstext) Assignflipbounstext->setNumber(s);
    }
    // The report replaces the earlier value instead of adding to it, and counts even when there is
    // no object to show it.
    Flipscore = s;
}

void C_GameManager::Showdragobjnow(int s) {
    // Unlike the flip display, the label is written only when the object was hidden. Reports that
    // come while it is showing change Dragscore alone.
    if (Dragbounsobj && !Dragbounsobj->activeSelf()) {
        Dragbounsobj->setActive(true);
        if (Assigndragbounstext) Assigndragbounstext->setNumber(s);
    }
    Dragscore = s;
}

void C_GameManager::endOfRunRecord() {
    std::string key = PrefKeys::highestDistance(Currenthemenumber);
    // The first run stores its distance even if it is 0, so the key exists afterwards. Later runs
    // write only when they beat it: with 320 stored, a run of 300 changes nothing and the label
    // shows 320.
    if (!prefs::hasKey(key)) prefs::setFloat(key, distance);
    if (prefs::getFloat(key, 0.0f) < distance) prefs::setFloat(key, distance);
    if (Highestdistancetext) Highestdistancetext->setNumber(roundToInt(prefs::getFloat(key, 0.0f)));
}

void C_GameManager::FinishGame() {
    log::info("run over: " + std::to_string(roundToInt(distance)) + " m, " +
              (gameCompleted ? "finish reached" : "finish not reached"));
    invoke([this] { LC_AD(); }, 0.8f);
    setActive(Paperblast, false);
    setActive(Paperblast2, true);
    OpenMenu(finishMenu.get());
    // Stops update() and fixedUpdate(), which freezes the scores and keeps the end of the run from
    // being handled a second time.
    gameStarted = false;
    if (gameCompleted) {
        // Advanced before the payout because reload() builds the scene name from it: after
        // completing theme 2 the next load is "Theme3", while a failed run loads its own theme
        // again. Theme 5 stays at 5.
        Currenthemenumber = std::min(5, Currenthemenumber + 1);
        C_API::UnlockLevel(Currenthemenumber);
        // The pictures are indexed from 0, so theme 4 uses entry 3. A list that is too short is
        // logged and the button keeps its picture.
        int pic = Currenthemenumber - 1;
        if (Nextbuttonimg && pic >= 0 && pic < static_cast<int>(Alllevelimgs.size()))
            Nextbuttonimg->sprite = Alllevelimgs[pic];
        else if (Nextbuttonimg)
            log::error("C_GameManager: Alllevelimgs has no picture for theme " +
                       std::to_string(Currenthemenumber));
        flow::adPage(flow::PageType::LCPage, Currenthemenumber);
    } else {
        flow::adPage(flow::PageType::LFPage, Currenthemenumber);
    }
    bool retry = !gameCompleted;
    if (Currenthemenumber >= 5) retry = !retry;  // the last theme has no next one to offer
    show(restartSceneButton, retry);
    show(nextSceneButton, !retry);
    if (OnGameFinished.hasSubscribers()) OnGameFinished.raise();
}

void C_GameManager::LC_AD() {
    flow::adAction(flow::Actiontype::Lvl_Win, Currenthemenumber);
}

// ---- result choices ---------------------------------------------------------------------------

int C_GameManager::SpinMultiplier(float a) {
    // Tested from the highest angle down, with the lower borders of the middle fields included: 25
    // pays 3, -25 pays 4 and -60 pays 5. The last return takes whatever no range above it holds.
    if (a > 60 && a <= 90) return 2;
    if (a >= 25 && a < 60) return 3;
    if (a >= -25 && a < 25) return 4;
    if (a >= -60 && a < -25) return 5;
    return 6;
}

// A result choice pays once: a second press before the scene changes would pay again.
void C_GameManager::payAndReload(int coins, float delay, bool clearTrial) {
    if (paid_) {
        log::info("C_GameManager: the score of this run was paid already");
        return;
    }
    // Set before the coins are added, so a handler that reacts to the new balance cannot pay
    // again. It is not cleared in this class; the next run gets a new manager.
    paid_ = true;
    C_API::AddCurrency(coins);
    // The coins are booked at once and only the scene change waits for the delay.
    invoke([this, clearTrial] { reload(clearTrial); }, delay);
}

void C_GameManager::reload(bool clearTrial) {
    // -1 means no trial. Clearing it lets the next awake() read the theme number from the scene
    // name again.
    if (clearTrial && Selecttheme::Temporaryunlockedtheme >= 0)
        Selecttheme::Temporaryunlockedtheme = -1;
    if (!_loadingpage) {
        log::error("C_GameManager: no loading page; the level is not reloaded");
        return;
    }
    // Has to be set before Gotolevel(). The name has the form that awake() takes apart after the
    // load.
    LoadingPage::Levelname = "Theme" + std::to_string(Currenthemenumber);
    _loadingpage->gameObject().setActive(true);
    _loadingpage->Gotolevel();
}

void C_GameManager::Restart(bool Isreardedreset) {
    playButtonSound();
    // A rewarded video can end long after the press, or never. The Ref turns null if the manager
    // is gone by then, and the callback does nothing.
    Ref<C_GameManager> self(this);
    auto continuation = [self] {
        if (self) self->payAndReload(self->score, 0.5f, true);
    };
    if (!Isreardedreset) {
        continuation();
        return;
    }
    // The callback has to be in place before the video is requested. Nothing is paid or reloaded
    // until it runs, so without a relay the result screen simply stays.
    Watchvideocallback::watchdideocallbackevent = continuation;
    if (Watchvideocallback* relay = Watchvideocallback::Instance()) relay->Watchvideofunc();
}

void C_GameManager::CheckAndLoadNextScene() {
    playButtonSound();
    // Keeps a trial theme, unlike the other two choices, so the next awake() goes on with the
    // number FinishGame() left.
    payAndReload(score, 1.0f, false);
}

void C_GameManager::Freecoinsclicked() {
    float angle = 0;
    if (Pinanimator) {
        // The pin is stopped before its angle is read, so the payout matches what the player sees.
        // Without a pin the angle stays 0, which pays 4.
        Pinanimator->setEnabled(false);
        angle = pinAngle(Pinanimator->transform());
    }
    multiplier = SpinMultiplier(angle);
    Ref<C_GameManager> self(this);
    // The multiplier is fixed by the press, and the product is formed when the callback runs: a
    // score of 550 with multiplier 4 pays 2200.
    Watchvideocallback::watchdideocallbackevent = [self] {
        if (self) self->payAndReload(self->score * self->multiplier, 0.5f, true);
    };
    if (Watchvideocallback* relay = Watchvideocallback::Instance()) relay->Watchvideofunc();
}

// ---- developer operations ---------------------------------------------------------------------

void C_GameManager::AddMoney() {
    C_API::AddCurrency(10000);
}

void C_GameManager::UnlockVehicles() {
    // Groups the writes for all vehicles so they are stored together, as UnlockLevels() does for
    // its themes.
    prefs::Transaction unlock;
    for (int i = 0; i < vehicleCount(); ++i) ownVehicle(i);
    SpawnVehicle();
}

void C_GameManager::UnlockLevels() {
    prefs::Transaction unlock;
    for (int n = 1; n <= 9; ++n) C_API::UnlockLevel(n);
}

void C_GameManager::Reset() {
    // Wipes every stored preference, even when there is no loading page and the scene therefore
    // stays as it is.
    prefs::deleteAll();
    if (!_loadingpage) return;
    // Names the first level directly, since reload() would load the current theme number instead.
    LoadingPage::Levelname = "Theme1";
    _loadingpage->gameObject().setActive(true);
    _loadingpage->Gotolevel();
}

}  // namespace wf
