// Two whole runs driven through the UI: menu, play, gas, launch, boost, crash, rest, result
// screen, payout and the next level scene, with the second run starting where the first left.
#include "FlowFixture.h"
#include "game/data/C_API.h"
#include "game/vehicle/SessionPort.h"
#include "platform/prefs/Prefs.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/UISystem.h"

using namespace wf;
using flowtest::FlowTest;

namespace {
class FlowRun : public FlowTest {
protected:
    FlowRun() { h.engine().addSystem(&uiSystem); }
    ~FlowRun() override { h.engine().removeSystem(&uiSystem); }

    // A play button on the main menu, wired as the scene wires it.
    GameObject* addPlayButton() {
        GameObject* play = GameObject::create("Play", &level.mainMenu->transform());
        play->addComponent<ui::Image>();
        auto* b = play->addComponent<ui::Button>();
        C_GameManager* g = level.gm;
        b->onClick.addListener([g] { g->StartGame(); });
        return play;
    }
    void wireResultButtons() {
        C_GameManager* g = level.gm;
        g->restartSceneButton->onClick.addListener([g] { g->Restart(false); });
        g->nextSceneButton->onClick.addListener([g] { g->CheckAndLoadNextScene(); });
    }

    // Drives one run and returns the coins it paid.
    int playRun(bool reachFinish) {
        GameObject* play = addPlayButton();
        wireResultButtons();
        EXPECT_TRUE(h.until([&] { return level.mainMenu->activeSelf(); }, 2.0));
        EXPECT_TRUE(ui::click(*play));
        h.seconds(0.3);
        EXPECT_TRUE(level.gameMenu->activeSelf());
        EXPECT_FALSE(level.mainMenu->activeSelf());

        // Gas down the ramp.
        EXPECT_TRUE(ui::pointerDown(level.gas->gameObject()));
        h.seconds(0.5);
        EXPECT_FLOAT_EQ(Port<SessionPort>::get().motorInput(), 1.0f);
        C_CarController& c = car();
        c.transform().setPosition(gm().launchPosition + Vec3(0, 0, 40));
        c.speed = 95;
        ui::pointerUp(level.gas->gameObject());

        // Off the lip, boost held for a second, then the crash.
        Port<SessionPort>::get().launch();
        c.Islaunched = true;
        inputSystem.script().pointerDown(Vec2(400, 300));
        h.seconds(1.0);
        inputSystem.script().pointerUp();
        EXPECT_NEAR(c.boostTime, 2.0f, 0.05f);
        if (reachFinish) Port<SessionPort>::get().finishReached();
        Port<SessionPort>::get().flipScored(1000);
        c.transform().setPosition(gm().launchPosition + Vec3(0, -8, 150));
        c.crashScore = 250;
        c.isCrashed = true;
        c.speed = 0;
        h.frames(1);
        EXPECT_EQ(label(gm().scoreText[1]), "2400");  // 2 x 1000 + 400 at bonus level 0
        h.seconds(5.0);  // 4 s at rest, then Lvl_Win 0.8 s after the result screen
        EXPECT_TRUE(level.finishMenu->activeSelf());
        EXPECT_EQ(
            ads.count("action Lvl_Win " + std::to_string(C_GameManager::Currenthemenumber) + " 0"),
            1);

        int before = C_API::GetCurrency();
        GameObject& choice = reachFinish ? gm().nextSceneButton->gameObject()
                                         : gm().restartSceneButton->gameObject();
        EXPECT_TRUE(choice.activeInHierarchy());
        int mark = loads;
        EXPECT_TRUE(ui::click(choice));
        EXPECT_TRUE(ui::click(choice));  // the impatient second tap
        std::string expected = "Theme" + std::to_string(C_GameManager::Currenthemenumber);
        EXPECT_TRUE(loadedAfter(mark, expected));
        h.seconds(1.5);
        EXPECT_EQ(loads, mark + 1);
        h.frames(1);
        // The new scene's session is built from scratch.
        level.gm = C_GameManager::Instance();
        return C_API::GetCurrency() - before;
    }

    ui::UISystem uiSystem;
};
}  // namespace

TEST_F(FlowRun, AFailedRunRetriesTheThemeAndACompletedOneOpensTheNext) {
    loadTheme(1);
    // Failed: distance 150 + 250 points, one flip: 2 x 1000 + 400 at bonus level 0.
    EXPECT_EQ(playRun(false), 2400);
    EXPECT_EQ(scenes::activeScene().name(), "Theme1");
    EXPECT_FALSE(C_API::CheckLevel(2));
    EXPECT_NEAR(prefs::getFloat("Highestdistance1"), 150.2f, 0.5f);

    ASSERT_NE(level.gm, nullptr);
    EXPECT_EQ(playRun(true), 2400);
    EXPECT_EQ(scenes::activeScene().name(), "Theme2");
    EXPECT_EQ(C_GameManager::Currenthemenumber, 2);
    EXPECT_TRUE(C_API::CheckLevel(2));
    EXPECT_EQ(C_API::GetCurrency(), 1000 + 2 * 2400);
    EXPECT_TRUE(prefs::hasKey("Highestdistance2"));
    EXPECT_EQ(ads.count("page LCPage 2 0"), 1);
    EXPECT_EQ(ads.count("page LFPage 1 0"), 1);
}
