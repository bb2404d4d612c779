// A level scene built in code with stand-in vehicles (a C_CarController on a bare object, so
// the tests set its speed and crash state themselves), a scripted ad layer and scripted input.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Harness.h"
#include "game/data/C_PlayerVehicles.h"
#include "game/flow/AdPort.h"
#include "game/flow/C_GameManager.h"
#include "game/flow/C_InputManager.h"
#include "game/flow/C_UIController.h"
#include "game/flow/LoadingPage.h"
#include "game/flow/Selecttheme.h"
#include "game/flow/Settingspage.h"
#include "game/flow/Watchvideocallback.h"
#include "game/flow/selectcar.h"
#include "game/vehicle/C_Camera.h"
#include "game/vehicle/C_CarController.h"
#include "platform/input/Input.h"

namespace flowtest {

// The ad layer as the tests script it: calls are recorded, videos wait for finishVideo().
class ScriptedAds final : public wf::flow::AdPort {
public:
    bool present = true;
    std::vector<std::string> calls;
    std::vector<std::function<void(bool)>> videos;
    std::vector<std::string> toasts;
    int privacyClicks = 0;

    bool available() override { return present; }
    void runPage(wf::flow::PageType p, int lvl, int score) override;
    void runAction(wf::flow::Actiontype a, int lvl, int score) override;
    void showRewardVideoWithCallback(std::function<void(bool)> cb) override {
        videos.push_back(std::move(cb));
    }
    void showToast(const std::string& t) override { toasts.push_back(t); }
    void privacyPolicyClick() override { ++privacyClicks; }

    // Closes the oldest open video with the given result.
    void finishVideo(bool watched);
    int count(const std::string& call) const;
};

// The objects of the built level the tests look at.
struct Level {
    wf::C_GameManager* gm = nullptr;
    wf::GameObject* mainMenu = nullptr;
    wf::GameObject* garage = nullptr;
    wf::GameObject* themes = nullptr;
    wf::GameObject* locked = nullptr;
    wf::GameObject* gameMenu = nullptr;
    wf::GameObject* finishMenu = nullptr;
    wf::LoadingPage* loading = nullptr;
    wf::Selecttheme* selecttheme = nullptr;
    wf::selectcar* cards = nullptr;
    wf::C_UIController* gas = nullptr;
    wf::GameObject* hint = nullptr;
    wf::C_Camera* camera = nullptr;
    wf::render::Animator* pin = nullptr;
    wf::ui::Text* buyLabel = nullptr;
};

class FlowTest : public ::testing::Test {
protected:
    FlowTest();
    ~FlowTest() override;

    // Catalogue of stand-in vehicles "Car0".. with these prices; WatchVideoCount for the level.
    void useCatalogue(std::vector<int> prices, std::vector<int> videosNeeded = {});
    // Loads "Theme" + n (built in code) and runs its first frame.
    void loadTheme(int theme);
    // Runs frames until the scene named `name` is the active one.
    bool waitForScene(const std::string& name, double maxSeconds = 3.0);
    // Runs frames until a scene load completes after `mark` (a value of `loads`); true when the
    // scene loaded is `name`.
    bool loadedAfter(int mark, const std::string& name, double maxSeconds = 3.0);

    wf::C_GameManager& gm() { return *level.gm; }
    wf::C_CarController& car() { return *level.gm->playerVehicle; }
    static std::string label(const wf::Ref<wf::ui::Text>& t) { return t ? t->text : "<none>"; }
    static bool shown(const wf::Ref<wf::ui::Button>& b) {
        return b && b->gameObject().activeSelf();
    }
    // Starts a run and puts the vehicle at rest, crashed, `metres` from its start.
    void crashAt(float metres, int crashScore);

    wf::test::Harness h;
    wf::input::InputSystem inputSystem;
    ScriptedAds ads;
    Level level;
    std::vector<int> watchVideoCount;
    std::vector<wf::GameObject*> templates;
    std::shared_ptr<wf::C_PlayerVehicles> catalogue;
    int loads = 0;

private:
    bool buildLevel(wf::Scene& scene);
    void buildMenus(wf::C_GameManager& gm, wf::GameObject* canvas);
    void buildLabels(wf::C_GameManager& gm, wf::GameObject* canvas);
    void buildWorld(wf::C_GameManager& gm, wf::GameObject* canvas);
};

}  // namespace flowtest
