/*
 * Lets buttons in scene data drive the game by text. registerSceneActions puts method names for
 * several component types into the registry, and the calls that take a path go through pathTarget
 * to findScenePath, which searches the active scene at the moment of the press. AutoHide is
 * registered here too but works alone, timing its own hiding from onEnable. Scene wiring can use
 * these names only once the registration has run.
 */
#include "game/flow/SceneActions.h"

#include <string>

#include "game/flow/C_GameManager.h"
#include "game/flow/LoadingPage.h"
#include "game/flow/Pausepage.h"
#include "game/flow/Selecttheme.h"
#include "game/flow/Settingspage.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/data/Registry.h"

namespace wf {

// Picks a root by the first segment and leaves the remainder to Transform::find. For
// "/Canvas/Shop/Buy" the slash is dropped, first is "Canvas" and rest is "Shop/Buy". A trailing
// slash, as in "Canvas/", leaves rest empty and gives the root itself.
GameObject* findScenePath(std::string_view path) {
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
    if (path.empty()) return nullptr;
    const size_t slash = path.find('/');
    const std::string_view first = path.substr(0, slash);
    const std::string_view rest = slash == std::string_view::npos ? "" : path.substr(slash + 1);
    for (GameObject* root : Engine::get().activeScene().rootObjects()) {
        if (root->isDestroyed() || root->name() != first) continue;
        if (rest.empty()) return root;
        // A root that matches by name but lacks the rest does not end the search, so a later root
        // of the same name can still supply the object.
        if (Transform* t = root->transform().find(rest)) return &t->gameObject();
    }
    return nullptr;
}

// Cancels the earlier timer before starting a new one. With a lifeTime of 1.5, an object shown at
// 0 s and again at 1.2 s would otherwise vanish at 1.5 s instead of 2.7 s.
void AutoHide::onEnable() {
    cancelInvokes();
    invoke([this] { gameObject().setActive(false); }, lifeTime);
}

// Leaves no hide pending on an object that is already hidden.
void AutoHide::onDisable() {
    cancelInvokes();
}

namespace {

// The object at `path` for a wired call; logs the call that named nothing.
GameObject* pathTarget(const std::string& path, const char* method) {
    GameObject* o = findScenePath(path);
    if (!o) log::error(std::string("C_GameManager.") + method + ": no object at '" + path + "'");
    return o;
}

// The path calls are lambdas because their text must first become an object; the others bind
// members directly. The strings are what the scenes refer to, so a renamed C++ method must keep
// its string unless the scenes change with it.
void addManagerMethods() {
    using GM = C_GameManager;
    registry::addMethod(GM::kTypeName, "OpenMenuByPath", [](Component& c, const std::string& a) {
        // Empty is a valid request here, so it is handled before pathTarget, which would log it as
        // an error.
        if (a.empty()) {
            static_cast<GM&>(c).OpenMenu(nullptr);
            return;
        }
        // A failed lookup must stop here: its null, passed on, would act as the request to close
        // every panel.
        if (GameObject* panel = pathTarget(a, "OpenMenuByPath"))
            static_cast<GM&>(c).OpenMenu(panel);
    });
    // Works on the scene alone, so the component is ignored. An empty path has no special meaning
    // here; it finds nothing and is logged.
    registry::addMethod(GM::kTypeName, "ShowByPath", [](Component&, const std::string& a) {
        if (GameObject* o = pathTarget(a, "ShowByPath")) o->setActive(true);
    });
    registry::addMethod(GM::kTypeName, "HideByPath", [](Component&, const std::string& a) {
        if (GameObject* o = pathTarget(a, "HideByPath")) o->setActive(false);
    });
    registry::addMethod<GM>("StartGame", &GM::StartGame);
    registry::addMethod<GM>("Restart", &GM::Restart);
    registry::addMethod<GM>("CheckAndLoadNextScene", &GM::CheckAndLoadNextScene);
    registry::addMethod<GM>("Freecoinsclicked", &GM::Freecoinsclicked);
    registry::addMethod<GM>("Opensettingspage", &GM::Opensettingspage);
    registry::addMethod<GM>("NextVehicle", &GM::NextVehicle);
    registry::addMethod<GM>("PreviousVehicle", &GM::PreviousVehicle);
    registry::addMethod<GM>("Showvehicle", &GM::Showvehicle);
    registry::addMethod<GM>("SelectVehicle", &GM::SelectVehicle);
    registry::addMethod<GM>("BuyVehicle", &GM::BuyVehicle);
    registry::addMethod<GM>("Upgradeclicked", &GM::Upgradeclicked);
    registry::addMethod<GM>("Closeupgrade", &GM::Closeupgrade);
    registry::addMethod<GM>("UpgradeEngine", &GM::UpgradeEngine);
    registry::addMethod<GM>("UpgradeBoost", &GM::UpgradeBoost);
    registry::addMethod<GM>("UpgradeBonus", &GM::UpgradeBonus);
    registry::addMethod<GM>("Watchadtrycar", &GM::Watchadtrycar);
    registry::addMethod<GM>("WatchVideoToGetCarClicked", &GM::WatchVideoToGetCarClicked);
    registry::addMethod<GM>("SelectScene", &GM::SelectScene);
    registry::addMethod<GM>("Gotolevel", &GM::Gotolevel);
    registry::addMethod<GM>("Closethemebutton", &GM::Closethemebutton);
    registry::addMethod<GM>("Levelselectionbackbuttonpressed",
                            &GM::Levelselectionbackbuttonpressed);
}

}  // namespace

void registerSceneActions() {
    registry::add<AutoHide>();
    addManagerMethods();
    registry::addMethod<Selecttheme>("Changetheme", &Selecttheme::Changetheme);
    registry::addMethod<Settingspage>("Soundonbuttonclicked", &Settingspage::Soundonbuttonclicked);
    registry::addMethod<Settingspage>("Soundoffbuttonclicked",
                                      &Settingspage::Soundoffbuttonclicked);
    registry::addMethod<Settingspage>("Rateusbuttonclicked", &Settingspage::Rateusbuttonclicked);
    registry::addMethod<Settingspage>("Privacybuttonclicked", &Settingspage::Privacybuttonclicked);
    registry::addMethod<Settingspage>("Backbuttonclicked", &Settingspage::Backbuttonclicked);
    registry::addMethod<Settingspage>("Qualitybuttonclicked", &Settingspage::Qualitybuttonclicked);
    registry::addMethod<Settingspage>("Musicdownclicked", &Settingspage::Musicdownclicked);
    registry::addMethod<Settingspage>("Musicupclicked", &Settingspage::Musicupclicked);
    registry::addMethod<Settingspage>("Effectsdownclicked", &Settingspage::Effectsdownclicked);
    registry::addMethod<Settingspage>("Effectsupclicked", &Settingspage::Effectsupclicked);
    registry::addMethod<Settingspage>("Fullscreenbuttonclicked",
                                      &Settingspage::Fullscreenbuttonclicked);
    registry::addMethod<Pausepage>("Pausebuttonclicked", &Pausepage::Pausebuttonclicked);
    registry::addMethod<Pausepage>("Resumebuttonclicked", &Pausepage::Resumebuttonclicked);
    registry::addMethod<Pausepage>("Restartbuttonclicked", &Pausepage::Restartbuttonclicked);
    registry::addMethod<Pausepage>("Garagebuttonclicked", &Pausepage::Garagebuttonclicked);
    registry::addMethod<Pausepage>("Soundonbuttonclicked", &Pausepage::Soundonbuttonclicked);
    registry::addMethod<Pausepage>("Soundoffbuttonclicked", &Pausepage::Soundoffbuttonclicked);
    registry::addMethod<LoadingPage>("Open", &LoadingPage::Open);
    registry::addMethod<LoadingPage>("Close", &LoadingPage::Close);
}

}  // namespace wf
