/*
 * Builds a playable level scene in code, so that flow tests can run the real session manager
 * against scripted ads, input and vehicles. The constructor registers the component types,
 * installs the ad port and sets up a default catalogue. loadTheme then registers scene builders
 * and loads one, and the builder fills `level` along with the manager's own references. Tests
 * reach the scene through gm(), car() and `level`, which describe the latest build. The catalogue
 * must be in place before a load, because the cards and video counts are copied from it while the
 * scene is built.
 */
#include "FlowFixture.h"

#include <algorithm>

#include "game/data/GameData.h"
#include "game/flow/FlowComponents.h"
#include "game/vehicle/C_Finisher.h"
#include "game/vehicle/SessionPort.h"
#include "game/vehicle/VehicleComponents.h"
#include "platform/data/Assets.h"
#include "platform/data/Registry.h"
#include "platform/render/Texture.h"
#include "platform/ui/Canvas.h"

using namespace wf;

namespace flowtest {

namespace {
// A null parent leaves the object without a parent transform. The active flag is set before
// returning, so components added by the caller to an inactive object land on one that is already
// off.
GameObject* obj(const std::string& name, GameObject* parent = nullptr, bool active = true) {
    GameObject* o = GameObject::create(name, parent ? &parent->transform() : nullptr);
    o->setActive(active);
    return o;
}
ui::Text* text(const std::string& name, GameObject* parent) {
    return obj(name, parent)->addComponent<ui::Text>();
}
// The Image goes on the same object as the Button. buildLabels later fetches it from the next
// button with getComponent.
ui::Button* button(const std::string& name, GameObject* parent) {
    GameObject* o = obj(name, parent);
    o->addComponent<ui::Image>();
    return o->addComponent<ui::Button>();
}
// Panels start inactive and carry an Animator. Showing them is left to the session manager under
// test.
GameObject* panel(const std::string& name, GameObject* parent) {
    GameObject* o = obj(name, parent, false);
    o->addComponent<render::Animator>();
    return o;
}

// These strings become part of the recorded calls that tests compare literally, so renaming one
// breaks the matching counts. Values outside the list read as "other".
const char* pageName(flow::PageType p) {
    switch (p) {
        case flow::PageType::Menu:
            return "Menu";
        case flow::PageType::LvlSelection:
            return "LvlSelection";
        case flow::PageType::Upgrade:
            return "Upgrade";
        case flow::PageType::InGame:
            return "InGame";
        case flow::PageType::LCPage:
            return "LCPage";
        case flow::PageType::LFPage:
            return "LFPage";
        default:
            return "other";
    }
}
const char* actionName(flow::Actiontype a) {
    switch (a) {
        case flow::Actiontype::Menu_Play:
            return "Menu_Play";
        case flow::Actiontype::LvlSelection_Play:
            return "LvlSelection_Play";
        case flow::Actiontype::Upgrade_Play:
            return "Upgrade_Play";
        case flow::Actiontype::Lvl_Win:
            return "Lvl_Win";
        default:
            return "other";
    }
}
}  // namespace

// Records the call as kind, name, level and score separated by single spaces. The menu page at
// level 1 with score 0 becomes "page Menu 1 0".
void ScriptedAds::runPage(flow::PageType p, int lvl, int score) {
    calls.push_back(std::string("page ") + pageName(p) + " " + std::to_string(lvl) + " " +
                    std::to_string(score));
}
void ScriptedAds::runAction(flow::Actiontype a, int lvl, int score) {
    calls.push_back(std::string("action ") + actionName(a) + " " + std::to_string(lvl) + " " +
                    std::to_string(score));
}
// With no video open, the assertion fails the test and returns from this function only, so the
// caller's body carries on.
void ScriptedAds::finishVideo(bool watched) {
    ASSERT_FALSE(videos.empty()) << "no video is open";
    // The callback is moved out and its slot erased before it runs. A callback that opens another
    // video can then append to the list without disturbing the function being executed.
    auto cb = std::move(videos.front());
    videos.erase(videos.begin());
    cb(watched);
}
// Counts exact matches of the whole string, level and score included, so a call with another level
// is not counted.
int ScriptedAds::count(const std::string& call) const {
    return static_cast<int>(std::count(calls.begin(), calls.end(), call));
}

FlowTest::FlowTest() {
    registerGameDataTypes();
    registerVehicleComponents();
    registerFlowComponents();
    h.engine().addSystem(&inputSystem);
    Port<flow::AdPort>::install(&ads);
    // Statics carry across scenes, and so across tests of one process.
    C_GameManager::Currenthemenumber = -1;
    C_GameManager::Lastunlockedindexvalue = 0;
    C_GameManager::Previouscarindex.clear();
    Selecttheme::Temporaryunlockedtheme = -1;
    LoadingPage::Levelname.clear();
    Watchvideocallback::watchdideocallbackevent = nullptr;
    selectcar::Enableupgradeset = nullptr;
    selectcar::Enablenormalset = nullptr;
    // `loads` counts finished scene loads. Tests save its value as a mark and wait for it to grow,
    // which also detects a reload of the same scene.
    scenes::sceneLoaded().subscribe(this, [this](int) { ++loads; });
    // Default for tests that set no catalogue of their own: Car0 is free, while Car1 and Car2 cost
    // 1500 and 3000 and need two videos each.
    useCatalogue({0, 1500, 3000}, {0, 2, 2});
}

// Members are destroyed in reverse order, so `ads` and `inputSystem` go before the harness `h`.
// Both are detached here while they still exist, and the scene handler is removed because it
// captures `this`.
FlowTest::~FlowTest() {
    scenes::sceneLoaded().unsubscribe(this);
    Port<flow::AdPort>::install(nullptr);
    Port<SessionPort>::install(nullptr);
    C_PlayerVehicles::ForgetInstance();
    assets::clear();
    h.engine().removeSystem(&inputSystem);
}

// Call this before loadTheme: a scene that is already built keeps the cards and video counts it
// was given. A second call replaces the constructor's default catalogue.
void FlowTest::useCatalogue(std::vector<int> prices, std::vector<int> videosNeeded) {
    catalogue = std::make_shared<C_PlayerVehicles>();
    templates.clear();
    for (size_t i = 0; i < prices.size(); ++i) {
        // The vehicles are made in the template scene rather than in the level, so they exist
        // before a level is loaded.
        GameObject* t = GameObject::createIn(h.engine().templateScene(), "Car" + std::to_string(i));
        t->addComponent<C_CarController>();
        templates.push_back(t);
        C_PlayerVehicles::Vehicles v;
        v.carController = t;
        v.price = prices[i];
        catalogue->vehicles.push_back(v);
    }
    assets::add("ScriptableObjects/C_PlayerVehicles", catalogue);
    C_PlayerVehicles::ForgetInstance();
    // An empty list means no vehicle needs videos: prices {0, 1500} give {0, 0}. A non-empty list
    // is used as it is, so it should have one entry per price.
    watchVideoCount = videosNeeded.empty() ? std::vector<int>(prices.size(), 0) : videosNeeded;
}

// Builders for all five themes are registered whichever one is loaded, because the game itself
// moves on by scene name. Finishing theme 2, for example, leads to a load of "Theme3".
void FlowTest::loadTheme(int theme) {
    for (int n = 1; n <= 5; ++n)
        scenes::registerBuilder("Theme" + std::to_string(n),
                                [this](Scene& s) { return buildLevel(s); });
    scenes::loadScene("Theme" + std::to_string(theme));
    h.frames(2);  // the load, then the first frame of the new scene (its starts)
}

bool FlowTest::waitForScene(const std::string& name, double maxSeconds) {
    return h.until([&] { return scenes::activeScene().name() == name; }, maxSeconds);
}

// Take `mark` before the step that triggers the load. A retry reloads the scene that is already
// active, so waiting on the name alone could succeed before anything was loaded. A timeout and a
// load of a different scene both return false.
bool FlowTest::loadedAfter(int mark, const std::string& name, double maxSeconds) {
    if (!h.until([&] { return loads > mark; }, maxSeconds)) return false;
    return scenes::activeScene().name() == name;
}

// Leaves the vehicle crashed with speed 0, so the rest timer can begin on the next frames. Tests
// then wait slightly over 4 s for the run to end, or raise the speed to keep it going.
void FlowTest::crashAt(float metres, int crashScore) {
    gm().StartGame();
    h.frames(1);
    C_CarController& c = car();
    Vec3 start = gm().launchPosition;
    // The offset is purely along z, the axis on which the finish lies, so `metres` is the distance
    // the run should report.
    c.transform().setPosition(start + Vec3(0, 0, metres));
    c.crashScore = crashScore;
    c.isCrashed = true;
    c.speed = 0;
}

// The level's objects in the order a scene file lists them: the session manager, its panels,
// its labels and buttons, then the world.
bool FlowTest::buildLevel(Scene&) {
    // Drops the pointers into the previous scene, since one test may load several. A field not
    // filled again stays null instead of dangling.
    level = Level{};
    GameObject* canvas = obj("Canvas");
    canvas->addComponent<ui::Canvas>();
    GameObject* managerObj = obj("GameManager");
    level.gm = managerObj->addComponent<C_GameManager>();
    // The order matters: the labels hang under the garage, HUD and finish panels made by
    // buildMenus, and buildWorld puts the pin under the finish panel.
    buildMenus(*level.gm, canvas);
    buildLabels(*level.gm, canvas);
    buildWorld(*level.gm, canvas);
    return true;
}

// Main menu, garage with its vehicle cards, themes, settings and the loading page.
void FlowTest::buildMenus(C_GameManager& gm, GameObject* canvas) {
    C_GameManager* g = &gm;
    level.mainMenu = panel("MainMenu", canvas);
    level.garage = panel("Garage", canvas);
    level.themes = panel("Themes", canvas);
    level.locked = obj("Locked", canvas, false);
    level.gameMenu = panel("GameMenu", canvas);
    level.finishMenu = panel("FinishMenu", canvas);
    g->mainMenu = level.mainMenu;
    g->vehicleSelectMenu = level.garage;
    g->sceneSelectMenu = level.themes;
    g->lockedSceneMenu = level.locked;
    g->gameMenu = level.gameMenu;
    g->finishMenu = level.finishMenu;

    level.cards = level.garage->addComponent<selectcar>();
    // One card per catalogue vehicle, in the same order. The fill value differs per card (0.2,
    // 0.3, 0.4 for three vehicles), so a test can tell which card was applied.
    for (int i = 0; i < static_cast<int>(catalogue->vehicles.size()); ++i) {
        selectcar::vehicledetails card;
        card.Selectset = obj("Owned" + std::to_string(i), level.garage);
        card.Lockset = obj("Locked" + std::to_string(i), level.garage);
        card.Speedfillvalue = 0.2f + 0.1f * i;
        level.cards->Allvehicledetails.push_back(card);
    }
    level.cards->Speedimg = obj("Speed", level.garage)->addComponent<ui::Image>();
    level.cards->Handlingimg = obj("Handling", level.garage)->addComponent<ui::Image>();
    g->_selectcar = level.cards;

    level.selecttheme = level.themes->addComponent<Selecttheme>();
    // The list is indexed from 0, so the lock of theme n sits at n - 1.
    for (int n = 1; n <= 5; ++n)
        level.selecttheme->Lockedobjs.push_back(obj("Lock" + std::to_string(n), level.themes));

    g->Flagobj = obj("Flag", nullptr, false);
    GameObject* settings = obj("Settings", canvas, false);
    settings->addComponent<Settingspage>();
    g->Settingspage = settings;

    GameObject* loadingObj = obj("Loading", canvas, false);
    level.loading = loadingObj->addComponent<LoadingPage>();
    level.loading->_ProgressBarSlider = obj("Bar", loadingObj)->addComponent<ui::Image>();
    level.loading->_Loadingnumbertext = text("Percent", loadingObj);
    g->_loadingpage = level.loading;
}

// The HUD, garage and result-screen labels and buttons.
void FlowTest::buildLabels(C_GameManager& gm, GameObject* canvas) {
    C_GameManager* g = &gm;
    GameObject* hud = level.gameMenu;
    g->cashText = {text("Cash", canvas)};
    g->speedText = {text("Speed", hud)};
    // The score has two labels, one in the HUD and one on the result screen. Tests read the HUD
    // one at index 0.
    g->scoreText = {text("Score", hud), text("ResultScore", level.finishMenu)};
    g->launchspeedText = {text("LaunchSpeed", hud)};
    g->distanceText = {text("Distance", hud)};
    g->maxDistanceText = {text("Length", hud)};
    g->destructionText = {text("Destruction", hud)};
    g->bonusText = {text("Bonus", hud)};
    g->PlaneName = text("PlaneName", level.garage);
    g->WatchVideoText = text("WatchVideo", level.garage);
    g->Highestdistancetext = text("Best", level.finishMenu);
    g->selectVehicleButton = button("Select", level.garage);
    g->buyVehicleButton = button("Buy", level.garage);
    // The price label is a child of the buy button and is not assigned to a manager field. `level`
    // keeps it so tests can check the displayed price.
    level.buyLabel = text("Price", &g->buyVehicleButton->gameObject());
    g->Watchvideotrybutton = button("Try", level.garage);
    g->restartSceneButton = button("Retry", level.finishMenu);
    g->nextSceneButton = button("Next", level.finishMenu);
    g->Boosterimg = obj("Boost", hud)->addComponent<ui::Image>();
    g->launchSpeedSlider = obj("BoostSlider", hud)->addComponent<ui::Slider>();
    g->distanceSlider = obj("DistanceSlider", hud)->addComponent<ui::Slider>();
    g->slider = obj("Progress", hud)->addComponent<ui::Slider>();
    g->Distancefillbar = obj("DistanceFill", hud)->addComponent<ui::Image>();
    g->speedNeedle = obj("Needle", hud);
    g->Nextbuttonimg = g->nextSceneButton->getComponent<ui::Image>();
    // Each theme gets its own 1x1 texture, at index n - 1. After theme 2 is finished, the next
    // button is expected to show entry 2, the picture of theme 3.
    for (int n = 1; n <= 5; ++n) {
        uint8_t px[4] = {static_cast<uint8_t>(n), 0, 0, 255};
        g->Alllevelimgs.push_back(render::Texture::fromPixels(1, 1, px));
    }
    g->upgradeEngine = button("UpEngine", level.garage);
    g->upgradeBoost = button("UpBoost", level.garage);
    g->upgradeBonus = button("UpBonus", level.garage);
    // The three video badges start hidden, so a test that finds one active knows the manager
    // switched it on.
    g->upgradeEnginewatchvideobutton = obj("EngineVideo", level.garage, false);
    g->upgradeBoostwatchvideobutton = obj("BoostVideo", level.garage, false);
    g->upgradeBonuswatchvideobutton = obj("BonusVideo", level.garage, false);
    g->upgradeEngineLevel = text("EngineLevel", level.garage);
    g->upgradeEngineLevelPrice = text("EnginePrice", level.garage);
    g->upgradeBoostLevel = text("BoostLevel", level.garage);
    g->upgradeBoostLevelPrice = text("BoostPrice", level.garage);
    g->upgradeBonusLevel = text("BonusLevel", level.garage);
    g->upgradeBonusLevelPrice = text("BonusPrice", level.garage);
    g->Flipbonusobj = obj("FlipPopup", hud, false);
    g->Dragbounsobj = obj("DragPopup", hud, false);
    g->Assignflipbounstext = text("FlipValue", g->Flipbonusobj.get());
    g->Assigndragbounstext = text("DragValue", g->Dragbounsobj.get());
    g->Paperblast = obj("Paperblast", nullptr, false);
    g->Paperblast2 = obj("Paperblast2", nullptr, false);
    // Copied at build time, so a later useCatalogue only affects the next load.
    g->WatchVideoCount = watchVideoCount;
}

// The result screen's pin, the effects, spawn and finish, the camera, the video relay and the
// controls.
void FlowTest::buildWorld(C_GameManager& gm, GameObject* canvas) {
    C_GameManager* g = &gm;
    GameObject* pin = obj("Pin", level.finishMenu);
    level.pin = pin->addComponent<render::Animator>();
    g->Pinanimator = level.pin;

    GameObject* blast = GameObject::createIn(h.engine().templateScene(), "Blast");
    // The offset is deliberately not zero: the crash test checks that the copy on the vehicle
    // keeps the local position (0, 1, 0).
    blast->transform().setLocalPosition(Vec3(0, 1, 0));
    g->BlastEffect = blast;
    g->FireEffect = GameObject::createIn(h.engine().templateScene(), "Fire");

    GameObject* spawn = obj("Spawn");
    spawn->transform().setPosition(Vec3(0, 10, 0));
    g->spawnPoint = spawn;
    GameObject* finish = obj("Finish");
    // Spawn and finish differ only in z, by 300, which is the track length the HUD shows as "300
    // M".
    finish->transform().setPosition(Vec3(0, 10, 300));
    finish->addComponent<C_Finisher>();

    GameObject* camObj = obj("Camera");
    level.camera = camObj->addComponent<C_Camera>();
    // The rig's animator is a second one below the camera. Tests watch the camera's own, assigned
    // on the next line.
    obj("CameraRig", camObj)->addComponent<render::Animator>();
    level.camera->Cameraanimator = camObj->addComponent<render::Animator>();
    g->playerCamera = level.camera;

    obj("Relay")->addComponent<Watchvideocallback>();
    GameObject* inputObj = obj("Input");
    auto* im = inputObj->addComponent<C_InputManager>();
    GameObject* gasObj = obj("Gas", canvas);
    gasObj->addComponent<ui::Image>();
    gasObj->addComponent<ui::Button>();
    level.gas = gasObj->addComponent<C_UIController>();
    // The hint is a hidden child of the gas control, kept in `level` so its visibility can be
    // checked.
    level.hint = obj("Hint", gasObj, false);
    level.gas->HintObj = level.hint;
    im->gas = level.gas;
}

}  // namespace flowtest
