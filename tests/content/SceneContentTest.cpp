// The five level scenes loaded from their files through the real engine: each is wired
// completely, and a whole session can be played through its buttons.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "ContentBoot.h"
#include "Harness.h"
#include "game/data/C_API.h"
#include "game/data/C_PlayerVehicles.h"
#include "game/flow/C_GameManager.h"
#include "game/flow/C_InputManager.h"
#include "game/flow/C_UIController.h"
#include "game/flow/Selecttheme.h"
#include "game/flow/Settingspage.h"
#include "game/flow/selectcar.h"
#include "game/props/AeroWings.h"
#include "game/vehicle/C_Launcher.h"
#include "game/vehicle/C_Obstable.h"
#include "platform/core/Scene.h"
#include "platform/data/Assets.h"
#include "platform/data/Registry.h"
#include "platform/input/Input.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Joint.h"
#include "platform/physics/Physics.h"
#include "platform/prefs/Prefs.h"
#include "platform/render/Animator.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/detail/ImGuiLayer.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "retention/WatchToUnlockPopUp.h"

namespace wf::content {
namespace {

// Names every reference field (and list of references) of a component that is empty.
class EmptyReferences : public FieldVisitor {
public:
    // Filled in visiting order. Tests compare it with an empty vector, so a failure prints the
    // names of the unset fields and not just a count.
    std::vector<std::string> empty;
    void visit(const char* name, const FieldRef& r) override {
        // A set reference converts to true through RefBase, whatever type it points to. Kinds
        // other than Ref, Asset and List add nothing here: they leave at the List check below.
        if (r.kind == FieldKind::Ref && !*static_cast<RefBase*>(r.ptr)) empty.push_back(name);
        if (r.kind == FieldKind::Asset && !r.readAsset(r.ptr)) empty.push_back(name);
        if (r.kind != FieldKind::List) return;
        // Lists are searched one level deep. An element that is neither Ref nor Asset counts
        // towards the size only, and its own fields are not visited.
        const size_t n = r.listSize(r.ptr);
        for (size_t i = 0; i < n; ++i) {
            FieldRef e = r.listElement(r.ptr, i);
            bool missing = (e.kind == FieldKind::Ref && !*static_cast<RefBase*>(e.ptr)) ||
                           (e.kind == FieldKind::Asset && !e.readAsset(e.ptr));
            // The index is zero-based: a list "wheels" of three with its second element unset is
            // reported as "wheels[1]".
            if (missing) empty.push_back(std::string(name) + "[" + std::to_string(i) + "]");
        }
        // The loop above has nothing to look at in a list without elements, so it needs an entry
        // of its own. This applies to lists of any element kind.
        if (n == 0) empty.push_back(std::string(name) + " (empty list)");
    }
};

// Collects every Error line logged since the last clear of the harness log. The texts are copied,
// so a result outlives a later clear; where a test puts its clear decides which errors it answers
// for.
std::vector<std::string> errorLines(test::Harness& h) {
    std::vector<std::string> out;
    for (const auto& line : h.log().lines())
        if (line.level == log::Level::Error) out.push_back(line.text);
    return out;
}

// Shared base of the scene tests. The test framework builds a new fixture for each test, so the
// engine starts afresh, while static members of the game classes carry over within the process and
// have to be reset by hand.
class LevelScene : public ::testing::Test {
protected:
    // Runs before any scene is loaded, so no test starts with the menu number, vehicle history or
    // unlocked theme that an earlier one left in these statics.
    LevelScene() : systems(h.engine()) {
        C_GameManager::Currenthemenumber = -1;
        C_GameManager::Previouscarindex.clear();
        Selecttheme::Temporaryunlockedtheme = -1;
    }

    // Loads a theme by number, 1 to 5, and returns its manager. The reference belongs to the scene
    // just loaded, so the loops below call this again on each pass instead of keeping one.
    C_GameManager& load(int theme) {
        scenes::loadScene("Theme" + std::to_string(theme));
        h.seconds(1.5);  // the main menu opens after 1 s
        C_GameManager* gm = C_GameManager::Instance();
        EXPECT_NE(gm, nullptr);
        return *gm;
    }

    // Gives false for a null object instead of dereferencing it, so a button that could not be
    // found fails the caller's ASSERT_TRUE like one that could not be clicked.
    bool click(GameObject* o) { return o && ui::click(*o); }

    // Must stay declared before systems: members are constructed in declaration order, and systems
    // is built from this harness's engine. Destruction runs the other way, so systems goes first.
    test::Harness h;
    Systems systems;
};

TEST_F(LevelScene, EveryThemeLoadsCompleteAndLongerThanTheOneBefore) {
    // Carried from one pass to the next, so the themes have to be visited in ascending order.
    float previousLength = 0;
    for (int theme = 1; theme <= 5; ++theme) {
        SCOPED_TRACE("Theme" + std::to_string(theme));
        // Cleared before the load, so errors logged while the scene file is read count against the
        // theme.
        h.log().clear();
        C_GameManager& gm = load(theme);
        EXPECT_EQ(scenes::activeScene().name(), "Theme" + std::to_string(theme));
        EXPECT_EQ(errorLines(h), std::vector<std::string>{});

        EmptyReferences refs;
        gm.visitFields(refs);
        EXPECT_EQ(refs.empty, std::vector<std::string>{}) << "C_GameManager fields left empty";
        ASSERT_TRUE(gm.finisher);
        // In the first pass this asks only for more than 20, and the floor of 480 on the next line
        // decides. If theme 1 ended at 480, theme 2 would have to end beyond 500.
        EXPECT_GT(gm.maxDistance, previousLength + 20) << "each theme's finish is further away";
        EXPECT_GE(gm.maxDistance, 480.0f);
        previousLength = gm.maxDistance;

        // Obstacles that are disabled or worth no points are left out, so scenery-like obstacles
        // cannot make up the required number.
        int scoring = 0;
        for (C_Obstable* o : findObjectsOfType<C_Obstable>())
            if (o->enabled() && o->points > 0) ++scoring;
        EXPECT_GE(scoring, 150);

        ASSERT_EQ(gm.Alllevelimgs.size(), 5u);
        for (auto& pic : gm.Alllevelimgs) EXPECT_TRUE(pic && pic->width() > 0);
        C_PlayerVehicles* catalogue = C_PlayerVehicles::Instance();
        ASSERT_NE(catalogue, nullptr);
        // This list and the card list below need one entry per catalogue vehicle. A vehicle added
        // to the catalogue alone fails here in every theme.
        EXPECT_EQ(gm.WatchVideoCount.size(), catalogue->vehicles.size());
        EXPECT_EQ(gm._selectcar->Allvehicledetails.size(), catalogue->vehicles.size());
        // Visiting the manager does not descend into the cards' own fields, so each card gets a
        // visitor of its own. A fresh one per card keeps the names of one card out of the next
        // one's message.
        for (auto& card : gm._selectcar->Allvehicledetails) {
            EmptyReferences cardRefs;
            card.visitFields(cardRefs);
            EXPECT_EQ(cardRefs.empty, std::vector<std::string>{}) << card.Vehiclename;
        }

        // The launch trigger lies between the spawn point and the finish, at the ramp's lip.
        std::vector<C_Launcher*> launchers = findObjectsOfType<C_Launcher>();
        // An ASSERT, because the next line indexes the first launcher.
        ASSERT_EQ(launchers.size(), 1u);
        GameObject& lip = launchers[0]->gameObject();
        EXPECT_TRUE(lip.compareTag("Launcher"));
        ASSERT_NE(lip.getComponent<Collider>(), nullptr);
        EXPECT_TRUE(lip.getComponent<Collider>()->isTrigger());
        const float lipZ = lip.transform().position().z;
        // With the spawn point at z 0 and the finish at z 480, the lip would have to lie between
        // 60 and 230: room for a run-up before it and at least 250 of flight after it.
        EXPECT_GT(lipZ, gm.spawnPoint->transform().position().z + 60);
        EXPECT_LT(lipZ, gm.finishPoint->transform().position().z - 250);

        // Every wired call names a component its target carries.
        for (ui::Button* b : findObjectsOfType<ui::Button>(true))
            for (const ui::ActionCall& c : b->onClickCalls) {
                ASSERT_TRUE(c.target) << b->gameObject().path();
                bool found = false;
                // The match is on the component's type name, and |= keeps an earlier match when
                // later components differ. The method name goes only into the message.
                for (auto& comp : c.target->components()) found |= c.component == comp->typeName();
                EXPECT_TRUE(found) << b->gameObject().path() << " calls " << c.component << "."
                                   << c.method << " on " << c.target->path();
            }

        EXPECT_TRUE(gm.mainMenu->activeSelf());
        EXPECT_FALSE(gm.gameMenu->activeSelf());
        EXPECT_FALSE(gm.finishMenu->activeSelf());
    }
}

// One continuous session: each section starts from the main menu that the one before it returned
// to, so the sections cannot be reordered or cut without checking which menu is open. The waits
// between clicks give the menu and camera animations time to arrive.
TEST_F(LevelScene, MenusGarageThemesAndSettingsWorkThroughTheirButtons) {
    C_GameManager& gm = load(1);
    // Cleared after the load, unlike in the test above: the final check is about errors that the
    // clicks cause.
    h.log().clear();

    // Garage: the camera turns to the garage view; one engine level for the starting coins.
    ASSERT_TRUE(click(wiredButton("C_GameManager", "Upgradeclicked")));
    h.seconds(1.0);
    EXPECT_TRUE(gm.vehicleSelectMenu->activeSelf());
    EXPECT_FALSE(gm.mainMenu->activeSelf());
    EXPECT_EQ(gm.playerCamera->Cameraanimator->currentStateName(), "Garage");
    EXPECT_EQ(gm.PlaneName->text, "Plane 1");
    EXPECT_TRUE(gm.selectVehicleButton->gameObject().activeSelf());
    ASSERT_EQ(C_API::GetCurrency(), 1000);
    // atoi gives 0 for a label that does not start with a number, which the first ASSERT below
    // catches. The second makes sure the starting coins suffice; at a price of 400 the balance
    // must then read 600.
    const int price = std::atoi(gm.upgradeEngineLevelPrice->text.c_str());
    ASSERT_GT(price, 0);
    ASSERT_LE(price, 1000);
    ASSERT_TRUE(click(&gm.upgradeEngine->gameObject()));
    EXPECT_EQ(C_API::GetCurrency(), 1000 - price);
    EXPECT_EQ(gm.upgradeEngineLevel->text, "Level: 1");
    EXPECT_TRUE(gm.upgradeEnginewatchvideobutton->activeSelf());
    // Plane 2 is not owned and shows the buy button. Going back to Plane 1 puts an owned vehicle
    // on display again before SelectVehicle is clicked.
    ASSERT_TRUE(click(wiredButton("C_GameManager", "NextVehicle")));
    EXPECT_EQ(gm.PlaneName->text, "Plane 2");
    EXPECT_TRUE(gm.buyVehicleButton->gameObject().activeSelf());
    ASSERT_TRUE(click(wiredButton("C_GameManager", "PreviousVehicle")));
    EXPECT_EQ(gm.PlaneName->text, "Plane 1");
    ASSERT_TRUE(click(wiredButton("C_GameManager", "SelectVehicle")));
    h.seconds(1.2);
    EXPECT_TRUE(gm.mainMenu->activeSelf());
    EXPECT_EQ(gm.playerCamera->Cameraanimator->currentStateName(), "Menu");

    // Themes: only theme 1 is open; a locked one shows the notice, which closes again.
    ASSERT_TRUE(click(wiredButton("C_GameManager", "OpenMenuByPath", "Canvas/Themes", false)));
    h.seconds(0.5);
    ASSERT_TRUE(gm.sceneSelectMenu->activeSelf());
    auto* themes = gm.sceneSelectMenu->getComponent<Selecttheme>();
    // Guards the indexing below. Entries are zero-based while themes count from 1, so entry 2 is
    // the lock of theme 3, the theme clicked next.
    ASSERT_EQ(themes->Lockedobjs.size(), 5u);
    EXPECT_FALSE(themes->Lockedobjs[0]->activeSelf());
    EXPECT_TRUE(themes->Lockedobjs[2]->activeSelf());
    ASSERT_TRUE(click(wiredButton("C_GameManager", "SelectScene", "3", false)));
    EXPECT_TRUE(gm.lockedSceneMenu->activeSelf());
    ASSERT_TRUE(click(wiredButton("C_GameManager", "HideByPath", "Canvas/LockedNotice", false)));
    EXPECT_FALSE(gm.lockedSceneMenu->activeSelf());
    ASSERT_TRUE(click(wiredButton("C_GameManager", "Closethemebutton")));
    EXPECT_TRUE(gm.mainMenu->activeSelf());

    // Settings: sound off and on again, then back.
    ASSERT_TRUE(click(wiredButton("C_GameManager", "Opensettingspage")));
    h.seconds(0.6);
    auto* settings = gm.Settingspage->getComponent<Settingspage>();
    ASSERT_TRUE(gm.Settingspage->activeSelf());
    ASSERT_TRUE(click(settings->Soundonbtn.get()));
    // The stored text runs against its key: switching the sound off writes "false" and switching
    // it on writes "true". The empty default makes a key that was not written fail both
    // comparisons.
    EXPECT_EQ(prefs::getString("Mutestatus", ""), "false");
    EXPECT_TRUE(settings->Soundoffbtn->activeSelf());
    ASSERT_TRUE(click(settings->Soundoffbtn.get()));
    EXPECT_EQ(prefs::getString("Mutestatus", ""), "true");
    ASSERT_TRUE(click(wiredButton("Settingspage", "Backbuttonclicked")));
    h.seconds(0.5);
    EXPECT_FALSE(gm.Settingspage->activeSelf());
    EXPECT_EQ(errorLines(h), std::vector<std::string>{});
}

// Plays each theme from the start button to the payout: gas on the ground until the launch, a held
// pointer in the air until the finish menu opens, then the result screen and the button that
// leaves it.
TEST_F(LevelScene, ARunOfEveryThemeLaunchesCrashesIntoTheFieldAndPays) {
    input::ScriptedInput* script = input::scripted();
    ASSERT_NE(script, nullptr);
    for (int theme = 1; theme <= 5; ++theme) {
        SCOPED_TRACE("Theme" + std::to_string(theme));
        C_GameManager& gm = load(theme);
        // Cleared after the load, so the check at the end of the pass covers the run and the
        // change of scene that follows it.
        h.log().clear();
        ASSERT_TRUE(click(wiredButton("C_GameManager", "StartGame")));
        h.seconds(0.5);
        ASSERT_TRUE(gm.gameMenu->activeSelf());
        C_InputManager* input = C_InputManager::Instance();
        ASSERT_TRUE(input && input->gas);
        ASSERT_TRUE(ui::pointerDown(input->gas->gameObject()));
        C_CarController& car = *gm.playerVehicle;
        // The gas stays pressed while the harness runs the game. until gives up after 40 seconds
        // and returns false, so a vehicle stuck on the ramp ends the test instead of hanging it.
        ASSERT_TRUE(h.until([&] { return car.Islaunched; }, 40.0)) << "the vehicle never launched";
        ui::pointerUp(input->gas->gameObject());
        EXPECT_GT(gm.launchSpeed, 60.0f);
        // The gas went to a button directly; this press is a screen position given to the scripted
        // input. It is held until the run ends and released before the result buttons are clicked.
        script->pointerDown({960, 600});  // boost in the air
        ASSERT_TRUE(h.until([&] { return gm.finishMenu->activeSelf(); }, 120.0))
            << "the run never ended; distance " << gm.distance;
        script->pointerUp();
        EXPECT_GT(gm.distance, 100.0f);
        EXPECT_GT(gm.crashScore, 0) << "the vehicle hit no obstacle";
        // Comparing the two flags for inequality demands exactly one visible button: both shown or
        // both hidden fails.
        EXPECT_NE(gm.restartSceneButton->gameObject().activeSelf(),
                  gm.nextSceneButton->gameObject().activeSelf());

        // The result labels slide in and count up to the run's numbers; the pin swings.
        h.seconds(12.0);
        // Each of these label lists is checked at its last entry once the counting is over. The
        // score's last label must agree with its first, the destruction's with the manager's own
        // number.
        EXPECT_EQ(gm.scoreText.back()->text, gm.scoreText.front()->text);
        EXPECT_EQ(gm.destructionText.back()->text, std::to_string(gm.crashScore));
        const float pinBefore = gm.Pinanimator->transform().eulerAngles().z;
        h.seconds(0.3);
        EXPECT_NE(gm.Pinanimator->transform().eulerAngles().z, pinBefore);

        // Coins and score are copied before the click, because the manager belongs to the scene
        // being left. After the click only its address is compared, to notice that another manager
        // has taken over. With 1000 coins and a score of 2500 the balance must become 3500.
        const int coins = C_API::GetCurrency();
        const int score = gm.score;
        // Which button is visible depends on how the run went, so the test follows whichever is
        // offered.
        GameObject* next = gm.nextSceneButton->gameObject().activeSelf()
                               ? &gm.nextSceneButton->gameObject()
                               : &gm.restartSceneButton->gameObject();
        ASSERT_TRUE(click(next));
        ASSERT_TRUE(h.until([&] { return C_GameManager::Instance() != &gm; }, 10.0));
        EXPECT_EQ(C_API::GetCurrency(), coins + score);
        EXPECT_EQ(errorLines(h), std::vector<std::string>{});
    }
}

// A vehicle that skids off the lane meets the scenery at bumper height: each part drawn there
// must have something solid of the scenery under it, or the car drives into a building and out
// of sight.
TEST_F(LevelScene, SceneryBesideTheFieldIsSolidWhereAVehicleMeetsIt) {
    for (int theme = 1; theme <= 5; ++theme) {
        SCOPED_TRACE("Theme" + std::to_string(theme));
        load(theme);
        GameObject* roots[] = {GameObject::find("Scenery"), GameObject::find("SpinningScenery")};
        ASSERT_TRUE(roots[0] && roots[1]);
        // Decides whether a hit counts. The ray can also meet the ground or an obstacle, which
        // says nothing about the scenery being solid, so the hit must sit below one of the two
        // roots.
        auto isScenery = [&](const Transform* t) {
            return t &&
                   (t->isChildOf(&roots[0]->transform()) || t->isChildOf(&roots[1]->transform()));
        };
        int checked = 0;
        for (GameObject* root : roots) {
            for (Transform* piece : root->transform().children()) {
                // A piece's own origin serves as its ground level, so pieces standing at different
                // heights are each measured from their own base.
                const float ground = piece->position().y;
                std::vector<render::MeshRenderer*> parts;
                piece->gameObject().getComponentsInChildren(parts);
                for (render::MeshRenderer* part : parts) {
                    const render::Bounds b = part->worldBounds();
                    // Keeps parts that reach into the band from 0.5 to 1 above the ground. With
                    // the ground at 0, a wall from 0 to 3 is tested, a roof starting at 1.5 and a
                    // kerb ending at 0.3 are not.
                    if (b.min().y > ground + 1.0f || b.max().y < ground + 0.5f) continue;
                    const Vec3 at = part->transform().position();
                    // The ray starts half a metre above the part and ends at ground level: for a
                    // top at 3 over ground 0 it starts at 3.5 and is 3.5 long. It goes down
                    // through the part's origin, not the centre of its bounds.
                    const float top = b.max().y + 0.5f;
                    RaycastHit hit;
                    const bool solid =
                        Physics::raycast({at.x, top, at.z}, {0, -1, 0}, hit, top - ground) &&
                        isScenery(hit.transform);
                    EXPECT_TRUE(solid) << part->gameObject().path() << " is not solid";
                    ++checked;
                }
            }
        }
        // Without this a theme whose parts were all skipped by the height filter would pass with
        // nothing tested.
        EXPECT_GT(checked, 20);
    }
}

// A part that breaks off a vehicle (bumper, hood, wing) is drawn touching the rest of it, not
// hanging in the air beside it: some vertex of it lies within a few centimetres of another part.
TEST_F(LevelScene, EveryPartThatBreaksOffAVehicleIsDrawnOnIt) {
    constexpr float kTouching = 0.12f;  // metres; the meshes' cells are about this size
    C_GameManager& gm = load(1);
    const int vehicles = static_cast<int>(gm.allPlayerVehicles.size());
    ASSERT_GE(vehicles, 2);
    int parts = 0;
    for (const Ref<C_CarController>& car : gm.allPlayerVehicles) {
        ASSERT_TRUE(car);
        SCOPED_TRACE(car->gameObject().name());
        std::vector<render::MeshRenderer*> renderers;
        car->gameObject().getComponentsInChildren(renderers, true);
        for (Transform* held : car->transform().children()) {
            // A joint on a direct child of the vehicle marks it as a part that can break off;
            // other children belong to the rest.
            if (!held->gameObject().getComponent<Joint>()) continue;
            std::vector<Vec3> mine, rest;
            for (render::MeshRenderer* r : renderers) {
                if (!r->mesh) continue;
                // Splits the vehicle's vertices into those under this part and everything else,
                // other breakable parts included. All go to world space, since distances between
                // meshes with different transforms mean nothing in local coordinates.
                std::vector<Vec3>& into = r->transform().isChildOf(held) ? mine : rest;
                for (const Vec3& v : r->mesh->vertices())
                    into.push_back(r->transform().transformPoint(v));
            }
            // A part with no mesh vertices draws nothing that could hang apart, and front() below
            // needs at least one.
            if (mine.empty()) continue;
            Vec3 lo = mine.front(), hi = mine.front();
            for (const Vec3& v : mine) {
                lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
                hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
            }
            // Stays infinite when no vertex of the rest comes near, which then fails the
            // comparison below.
            float nearest = INFINITY;
            for (const Vec3& b : rest) {
                // Skips vertices outside the part's box grown by the tolerance. They cannot change
                // the verdict: with the box ending at x 1, a vertex at x 1.2 is at least 0.2 from
                // every vertex inside, more than 0.12. This spares most of the costly pairwise
                // search.
                if (b.x < lo.x - kTouching || b.y < lo.y - kTouching || b.z < lo.z - kTouching ||
                    b.x > hi.x + kTouching || b.y > hi.y + kTouching || b.z > hi.z + kTouching)
                    continue;
                for (const Vec3& a : mine) nearest = std::min(nearest, (a - b).length());
            }
            EXPECT_LT(nearest, kTouching)
                << held->gameObject().name() << " hangs apart from the rest"
                << " of the vehicle";
            ++parts;
        }
    }
    // Counts over all vehicles together, so the test cannot pass by finding no breakable parts.
    EXPECT_GE(parts, vehicles);
}

// The free-unlock offer after a run names a vehicle the player does not have yet: one bought in
// the garage, or one a save from before that offer kept as owned, is passed over.
TEST_F(LevelScene, TheFreeUnlockOfferPassesOverVehiclesThePlayerHas) {
    // Written before the scene loads, so the game meets it as a saved value would be met.
    C_API::SetBool("Dunebuggy", true);  // bought before vehicles carried their offer key
    C_GameManager& gm = load(1);
    C_API::AddCurrency(100000);
    // BuyVehicle takes no argument and acts on the selected vehicle, so the selection and the
    // coins have to be in place first.
    gm.selectedVehicle = 1;
    gm.BuyVehicle();
    ASSERT_TRUE(C_GameManager::vehicleOwned(1));
    WatchToUnlockPopUp* popup = WatchToUnlockPopUp::instance;
    ASSERT_NE(popup, nullptr);
    ASSERT_GE(popup->UnlockUpgradeIndexs.size(), 3u);
    popup->Open();
    ASSERT_TRUE(popup->gameObject().activeSelf());
    // The selected index is a position in the offer list, not a vehicle number: with a list of 1,
    // 2, 3 and position 2, vehicle 3 is on offer.
    const int offered = popup->UnlockUpgradeIndexs[popup->SelectedUpgradeIndex];
    EXPECT_FALSE(C_GameManager::vehicleOwned(offered)) << "offers vehicle " << offered;
    // Closed again so that the last check sees what the second Open does, not a pop-up left over
    // from the first.
    popup->Close();

    gm.UnlockVehicles();
    popup->Open();
    EXPECT_FALSE(popup->gameObject().activeSelf()) << "every vehicle owned: nothing to offer";
}

// The run's progress bar carries a picture of the vehicle in use: the plane flies along it
// where the cars drive.
TEST_F(LevelScene, TheProgressBarsMarkerShowsTheVehicleInUse) {
    const auto car = assets::load<render::Texture>("Textures/Icons/car");
    const auto plane = assets::load<render::Texture>("Textures/Icons/plane");
    ASSERT_TRUE(car && plane);
    C_GameManager& gm = load(1);
    ASSERT_TRUE(gm.slider && gm.slider->handleRect);
    auto* marker = gm.slider->handleRect->gameObject().getComponent<ui::Image>();
    ASSERT_NE(marker, nullptr);
    // Remembers whether any vehicle took the plane branch; with cars alone the loop would pass
    // without testing it.
    bool sawPlane = false;
    for (const Ref<C_CarController>& vehicle : gm.allPlayerVehicles) {
        ASSERT_TRUE(vehicle);
        SCOPED_TRACE(vehicle->gameObject().name());
        // The wings component decides which picture is expected, so the test does not depend on
        // vehicle names or their order.
        const bool flies = vehicle->getComponent<AeroWings>() != nullptr;
        sawPlane = sawPlane || flies;
        // Set before StartGame, which picks up the vehicle in use. The same scene is started again
        // for each vehicle, so the marker has to change from the previous picture, and one frame
        // runs before it is read.
        gm.playerVehicle = vehicle;
        gm.StartGame();
        h.frames(1);
        EXPECT_EQ(marker->sprite, flies ? plane : car);
    }
    EXPECT_TRUE(sawPlane) << "the catalogue has no plane to show";
}

// A screen-edge shade runs the whole length of its edge on every window shape: one of a fixed
// length leaves the ends of a wider or taller window bare, a seam across the picture.
TEST_F(LevelScene, EdgeShadesRunAlongTheirWholeEdgeAtEveryWindowShape) {
    C_GameManager& gm = load(1);
    std::vector<ui::Image*> shades;
    for (GameObject* panel : {gm.mainMenu.get(), gm.vehicleSelectMenu.get(),
                              gm.sceneSelectMenu.get(), gm.gameMenu.get(), gm.finishMenu.get()}) {
        // Switched on before the search, since a freshly loaded scene leaves the game and finish
        // panels off.
        panel->setActive(true);
        std::vector<ui::Image*> images;
        panel->getComponentsInChildren(images);
        for (ui::Image* i : images)
            if (i->clearToward != ui::ClearEdge::None) shades.push_back(i);
    }
    ASSERT_FALSE(shades.empty());
    h.seconds(1.0);  // the panels' entrances done
    // From the usual wide screen to an ultra-wide one and two nearly square ones, so both the
    // horizontal and the vertical shades are stretched beyond a single proportion.
    for (Vec2 size : {Vec2{1920, 1080}, Vec2{2560, 1080}, Vec2{1024, 768}, Vec2{1280, 1024}}) {
        render::detail::setScreenSize(int(size.x), int(size.y));
        // One frame lets the layout follow the new size before the rectangles are read.
        h.frames(1);
        for (ui::Image* shade : shades) {
            SCOPED_TRACE(shade->transform().parent()->gameObject().name() + "/" +
                         shade->gameObject().name() + " at " + std::to_string(int(size.x)) + "x" +
                         std::to_string(int(size.y)));
            const ui::Rect r = shade->getComponent<ui::RectTransform>()->screenRect();
            // A shade that clears towards the top or bottom lies along a horizontal edge and must
            // span the width; the others must span the height. One pixel of slack is allowed at
            // each end, so at 2560 wide it must reach from 1 or less to 2559 or more.
            const bool across = shade->clearToward == ui::ClearEdge::Top ||
                                shade->clearToward == ui::ClearEdge::Bottom;
            if (across) {
                EXPECT_LE(r.xMin(), 1.0f);
                EXPECT_GE(r.xMax(), size.x - 1);
            } else {
                EXPECT_LE(r.yMin(), 1.0f);
                EXPECT_GE(r.yMax(), size.y - 1);
            }
        }
    }
    // The size is set through a free function and not through the fixture, so it is put back for
    // whatever runs next. The loop uses only EXPECT, so a failed shade does not skip this line.
    render::detail::setScreenSize(1920, 1080);
}

TEST_F(LevelScene, BonusPopUpsHideThemselvesAndPathCallsNamingNothingChangeNothing) {
    C_GameManager& gm = load(1);
    h.log().clear();
    gm.StartGame();  // the pop-ups live on the in-game display
    h.seconds(0.5);
    gm.Showflipobjnow(2000);
    EXPECT_TRUE(gm.Flipbonusobj->activeSelf());
    EXPECT_EQ(gm.Assignflipbounstext->text, "2000");
    // Together with the next wait this brackets the display time: still shown after 1.0 s, gone by
    // 1.8 s.
    h.seconds(1.0);
    EXPECT_TRUE(gm.Flipbonusobj->activeSelf());
    h.seconds(0.8);
    EXPECT_FALSE(gm.Flipbonusobj->activeSelf());
    gm.Showflipobjnow(3000);  // a later flip shows it again, for its whole time
    h.seconds(1.0);
    EXPECT_TRUE(gm.Flipbonusobj->activeSelf());
    EXPECT_EQ(gm.Assignflipbounstext->text, "3000");
    EXPECT_EQ(errorLines(h), std::vector<std::string>{});

    // The call itself succeeds, because the component and method exist; the unknown path shows up
    // only as a logged error.
    EXPECT_TRUE(registry::callMethod(gm.gameObject(), "C_GameManager", "OpenMenuByPath",
                                     "Canvas/NoSuchPanel"));
    h.seconds(0.5);
    EXPECT_TRUE(gm.gameMenu->activeSelf());
    // The log held no errors just before the call, so this one line comes from it. An ASSERT,
    // because the next line indexes the first entry.
    ASSERT_EQ(errorLines(h).size(), 1u);
    EXPECT_NE(errorLines(h)[0].find("Canvas/NoSuchPanel"), std::string::npos);
}

}  // namespace
}  // namespace wf::content
