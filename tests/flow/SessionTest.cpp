// The run: scoring, launch and boost, the rest timer, the result screen and its payouts.
#include "FlowFixture.h"
#include "game/data/C_API.h"
#include "game/vehicle/SessionPort.h"
#include "platform/prefs/Prefs.h"
#include "platform/ui/EventSystem.h"

using namespace wf;
using flowtest::FlowTest;

// ComputeScore is static and takes all its inputs as arguments, so no scene is needed. The rows
// fit these sums, with B for crash plus distance and T for B times the multiplier: bonus = T - B +
// F + D, running = T + bonus + F + D, and final = B + F + D + bonus. For level 50 that gives 2312
// - 420 + 1060 = 2952, then 6324 and 4432.
TEST(Scoring, FollowsTheSinglePrecisionFormulas) {
    // `running` is the score shown during the run and `final` the one paid out. They part as soon
    // as the multiplier exceeds 1.
    struct Case {
        int level;
        float distance;
        int crash, flip, drag;
        float m;
        int bonus, running, final;
    };
    const Case cases[] = {
        // The worked example: T = 2312, B = 420.
        {50, 120.4f, 300, 1000, 60, 5.5f, 2952, 6324, 4432},
        // Without bonus levels both scores are 2 (F + D) + B.
        {0, 120.4f, 300, 1000, 60, 1.0f, 1060, 2540, 2540},
        // Levels beyond 100 do not raise the multiplier past 10.
        {150, 10.0f, 0, 0, 0, 10.0f, 90, 190, 100},
        // A damaged save's negative level multiplies by 1, not by less.
        {-20, 10.0f, 0, 0, 0, 1.0f, 0, 10, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        auto s = C_GameManager::ComputeScore(c.level, c.distance, c.crash, c.flip, c.drag);
        EXPECT_FLOAT_EQ(s.scoreMultiplier, c.m);
        EXPECT_EQ(s.bonusScore, c.bonus);
        EXPECT_EQ(s.score, c.running);
        EXPECT_EQ(s.finalScore, c.final);
    }
}

// Going down from 90, the bands give 2, 3, 4 and 5, and angles outside them give 6. Exactly 60
// also gives 6, because the band for 2 starts above it and the band for 3 ends below it. Both -25
// and -60 belong to the band above them.
TEST(Scoring, SpinMultiplierBorders) {
    const std::pair<float, int> cases[] = {{90, 2},     {60.5f, 2}, {60, 6},  {59.9f, 3},  {25, 3},
                                           {24.9f, 4},  {0, 4},     {-25, 4}, {-25.1f, 5}, {-60, 5},
                                           {-60.1f, 6}, {90.1f, 6}, {180, 6}};
    for (auto [angle, m] : cases) EXPECT_EQ(C_GameManager::SpinMultiplier(angle), m) << angle;
}

// The pin's angle comes back from its rotation a float step off what was set (25 reads
// 24.999998): the borders must still land where the table puts them.
TEST_F(FlowTest, FreeCoinsReadsThePinAtItsBordersAsSet) {
    loadTheme(1);
    const std::pair<float, int> cases[] = {{25, 3}, {-25, 4}, {60, 6},    {-60, 5},
                                           {90, 2}, {0, 4},   {24.9f, 4}, {-60.1f, 6}};
    for (auto [angle, m] : cases) {
        level.pin->transform().setEulerAngles(Vec3(0, 0, angle));
        // The multiplier is fixed by the press itself, so no video has to be finished for this
        // check.
        gm().Freecoinsclicked();
        EXPECT_EQ(gm().multiplier, m) << angle;
    }
}

TEST_F(FlowTest, WorkedExampleShowsTheRunningScoreAndPaysTheFinalOneOnce) {
    loadTheme(1);
    // Written after the load, so the bonus level has to be read during the run and not just when
    // the scene is created.
    prefs::setInt("_BonusLevel", 50);
    crashAt(120.4f, 300);
    // crashAt leaves the vehicle at rest. A speed of 5 stops the rest timer from starting while
    // the HUD is checked.
    car().speed = 5;  // still rolling: the run goes on
    Port<SessionPort>::get().flipScored(1000);
    Port<SessionPort>::get().dragScored(60);
    h.frames(1);
    EXPECT_EQ(label(gm().scoreText[0]), "6324");
    EXPECT_EQ(label(gm().bonusText[0]), "2952");
    EXPECT_EQ(label(gm().destructionText[0]), "300");
    EXPECT_EQ(label(gm().distanceText[0]), "120");

    car().speed = 0;
    // A little over the 4 s of rest that end a run.
    h.seconds(4.2);
    ASSERT_FALSE(gm().gameStarted);
    // The manager's score is now the final one, 4432, while the label still holds 6324.
    EXPECT_EQ(gm().score, 4432);
    EXPECT_EQ(label(gm().scoreText[0]), "6324") << "the result screen keeps the running score";
    EXPECT_TRUE(gm().Flagobj->activeSelf());
    EXPECT_EQ(gm().Flagobj->transform().position(), car().transform().position() + Vec3(4, -1, 0));

    int before = C_API::GetCurrency();
    // Three presses follow with no frame between them, and the last uses the other button. One
    // payout must block all the later ones, whichever button they come from.
    gm().CheckAndLoadNextScene();
    gm().CheckAndLoadNextScene();  // a double press must not pay twice
    gm().Restart(false);
    EXPECT_EQ(C_API::GetCurrency(), before + 4432);
    // The mark can be taken after the presses because the load completes only in later frames.
    int loadsBefore = loads;
    ASSERT_TRUE(loadedAfter(loadsBefore, "Theme1"));
    // The extra time would expose a second load queued by the repeated presses.
    h.seconds(1.5);
    EXPECT_EQ(loads, loadsBefore + 1);
    EXPECT_EQ(C_API::GetCurrency(), before + 4432);
}

// Rest adds up across the moving phase: 2.0 s + 1.9 s = 3.9 s is not enough, and another 0.2 s
// passes the 4 s limit. Speed 0.5 counts as rest and speed 3 does not, but moving does not reset
// the sum.
TEST_F(FlowTest, RestNeedNotBeConsecutiveAndAMovingWreckKeepsTheRunGoing) {
    loadTheme(1);
    crashAt(50, 0);
    h.seconds(2.0);
    car().speed = 3;
    h.seconds(1.0);
    car().speed = 0.5f;
    h.seconds(1.9);
    EXPECT_TRUE(gm().gameStarted) << "3.9 s at rest";
    h.seconds(0.2);
    EXPECT_FALSE(gm().gameStarted);
    // The run is over at once, but the finish panel needs its opening delay before it is active.
    h.seconds(0.3);
    EXPECT_TRUE(level.finishMenu->activeSelf());
}

TEST_F(FlowTest, ACrashedVehicleAboveOneKmhNeverEndsTheRun) {
    loadTheme(1);
    crashAt(50, 0);
    // Exactly 1 is already too fast to count as rest, so the timer must stay at 0 for the whole 6
    // s.
    car().speed = 1.0f;
    h.seconds(6);
    EXPECT_TRUE(gm().gameStarted);
    EXPECT_EQ(gm().timer, 0.0f);
}

TEST_F(FlowTest, LaunchRecordsTheSpeedAndHandsOverToTheBoost) {
    loadTheme(1);
    gm().StartGame();
    EXPECT_TRUE(car().isControllable);
    EXPECT_EQ(ads.count("action Menu_Play 1 0"), 1);
    EXPECT_EQ(ads.count("page InGame 1 0"), 1);
    // The label rounds to the nearest whole number, so 87.6 reads 88. The stored launch speed,
    // checked further down, keeps the fraction.
    car().speed = 87.6f;
    h.frames(2);
    EXPECT_EQ(label(gm().launchspeedText[0]), "") << "no launch speed before the launch";
    EXPECT_EQ(label(gm().speedText[0]), "88");

    // Holding the screen on the ramp spends no boost.
    inputSystem.script().pointerDown(Vec2(10, 10));
    h.seconds(0.5);
    EXPECT_FLOAT_EQ(car().boostTime, 3.0f);

    Port<SessionPort>::get().launch();
    car().Islaunched = true;
    EXPECT_FALSE(car().isControllable);
    EXPECT_FLOAT_EQ(gm().launchSpeed, 87.6f);
    EXPECT_FLOAT_EQ(level.camera->distance, 15.0f);
    EXPECT_FLOAT_EQ(gm().Boosterimg->fillAmount, 1.0f);
    h.frames(1);
    EXPECT_EQ(label(gm().launchspeedText[0]), "88");

    // The pointer has been down since before the launch. Half of the 3 s of boost is used after
    // 1.5 s, so the gauge should read 0.5; the tolerances allow for frame steps.
    h.seconds(1.5);
    EXPECT_NEAR(gm().Boosterimg->fillAmount, 0.5f, 0.02f);
    EXPECT_NEAR(car().boostTime, 1.5f, 0.05f);
    h.seconds(1.6);
    EXPECT_FLOAT_EQ(gm().Boosterimg->fillAmount, 0.0f);
    // Kept for an exact comparison: holding on for another second must not change the remaining
    // time at all.
    float left = car().boostTime;
    EXPECT_LE(left, 0.001f);
    h.seconds(1.0);
    EXPECT_EQ(car().boostTime, left) << "the gauge holds 3 s per run";
}

// An ad covering the screen takes the hold too: no boost is spent under it.
TEST_F(FlowTest, NoBoostIsSpentWhileALayerAboveTheUiCoversTheScreen) {
    // A modal layer that catches every point, so the press at (10, 10) belongs to it and not to
    // the game.
    struct Cover final : ui::PointerLayer {
        bool pointerModal() const override { return true; }
        bool catchesPointer(Vec2) const override { return true; }
        void layerPointerDown(Vec2) override {}
        void layerPointerUp(Vec2) override {}
    } cover;
    loadTheme(1);
    gm().StartGame();
    Port<SessionPort>::get().launch();
    car().Islaunched = true;
    ui::addPointerLayer(&cover);
    inputSystem.script().pointerDown(Vec2(10, 10));
    h.seconds(0.5);
    EXPECT_FLOAT_EQ(car().boostTime, 3.0f);
    // The layer is a local object registered by address, so it has to be removed before the test
    // returns.
    ui::removePointerLayer(&cover);
    // The pointer is released and pressed again once the cover is gone. The frame in between lets
    // the release be processed as a separate event.
    inputSystem.script().pointerUp();
    h.frames(1);
    inputSystem.script().pointerDown(Vec2(10, 10));
    h.seconds(0.5);
    EXPECT_LT(car().boostTime, 3.0f);
}

// A second report replaces the first, so the flip score is 2000 and not 3000. The two pop-ups
// differ: the flip label follows the new value, while the drag label keeps 40 although the score
// is already 70.
TEST_F(FlowTest, BonusReportsReplaceEarlierOnes) {
    loadTheme(1);
    Port<SessionPort>::get().flipScored(1000);
    Port<SessionPort>::get().flipScored(2000);
    EXPECT_EQ(gm().Flipscore, 2000);
    EXPECT_EQ(label(gm().Assignflipbounstext), "2000");
    Port<SessionPort>::get().dragScored(40);
    Port<SessionPort>::get().dragScored(70);
    EXPECT_EQ(gm().Dragscore, 70);
    EXPECT_EQ(label(gm().Assigndragbounstext), "40") << "the open pop-up keeps its value";
}

namespace {
// One way for a run to end. `themeAfter` is the current theme number once the result screen is up,
// and exactly one of retry and next is visible.
struct EndCase {
    int theme;
    bool completed;
    bool retryShown;
    int themeAfter;
    const char* page;
    const char* loads;  // the scene the visible button loads
};
}  // namespace

TEST_F(FlowTest, FinishUnlocksTheNextThemeAndTheLastThemeSwapsRetryAndNext) {
    // A failed run normally shows retry and a completed one shows next. When the theme after the
    // run is 5 the two swap: completing theme 4 moves on to 5 and shows retry, which loads Theme5,
    // while failing theme 5 shows next, which loads Theme5 again.
    const EndCase cases[] = {
        {1, false, true, 1, "LFPage", "Theme1"}, {2, true, false, 3, "LCPage", "Theme3"},
        {4, true, true, 5, "LCPage", "Theme5"},  {5, false, false, 5, "LFPage", "Theme5"},
        {5, true, true, 5, "LCPage", "Theme5"},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE("theme " + std::to_string(c.theme) + (c.completed ? " completed" : " failed"));
        // Each case starts from an empty save, since several of them end on theme 5 and share its
        // record. The recorded calls are cleared too, because the counts below must be exact.
        prefs::deleteAll();
        ads.calls.clear();
        loadTheme(c.theme);
        ASSERT_EQ(C_GameManager::Currenthemenumber, c.theme);
        crashAt(80, 0);
        // Reaching the finish is reported while the wreck is already at rest, so it has to arrive
        // before the 4 s run out.
        if (c.completed) Port<SessionPort>::get().finishReached();
        h.seconds(4.1);
        ASSERT_FALSE(gm().gameStarted);
        EXPECT_EQ(C_GameManager::Currenthemenumber, c.themeAfter);
        EXPECT_EQ(shown(gm().restartSceneButton), c.retryShown);
        EXPECT_EQ(shown(gm().nextSceneButton), !c.retryShown);
        // The record is stored under the number after the advance: finishing theme 2 writes
        // "Highestdistance3".
        std::string key = "Highestdistance" + std::to_string(c.themeAfter);
        EXPECT_NEAR(prefs::getFloat(key, -1), 80.0f, 0.01f);
        EXPECT_EQ(label(gm().Highestdistancetext), "80");
        if (c.completed) {
            EXPECT_TRUE(C_API::CheckLevel(c.themeAfter));
            EXPECT_EQ(gm().Nextbuttonimg->sprite, gm().Alllevelimgs[c.themeAfter - 1]);
        }
        EXPECT_EQ(
            ads.count(std::string("page ") + c.page + " " + std::to_string(c.themeAfter) + " 0"),
            1);
        // Not reported yet when the result screen has just come up; 0.8 s later it must have been
        // reported exactly once, for failed runs as well.
        EXPECT_EQ(ads.count("action Lvl_Win " + std::to_string(c.themeAfter) + " 0"), 0);
        h.seconds(0.8);
        EXPECT_EQ(ads.count("action Lvl_Win " + std::to_string(c.themeAfter) + " 0"), 1);

        int mark = loads;
        if (c.retryShown)
            gm().Restart(false);
        else
            gm().CheckAndLoadNextScene();
        EXPECT_TRUE(loadedAfter(mark, c.loads)) << "active: " << scenes::activeScene().name();
        // Skipping the five letters of "Theme" leaves the number, so "Theme3" gives 3.
        EXPECT_EQ(C_GameManager::Currenthemenumber, std::stoi(std::string(c.loads).substr(5)));
    }
}

TEST_F(FlowTest, ABetterDistanceReplacesTheRecordAndAWorseOneDoesNot) {
    prefs::setFloat("Highestdistance1", 100.0f);
    loadTheme(1);
    // A run of 60 stays below the stored 100, so both the preference and the label must keep
    // showing 100.
    crashAt(60, 0);
    h.seconds(4.1);
    EXPECT_FLOAT_EQ(prefs::getFloat("Highestdistance1"), 100.0f);
    EXPECT_EQ(label(gm().Highestdistancetext), "100");
}

TEST_F(FlowTest, FreeCoinsPaysTheSpinMultipleOnlyAfterACompletedVideo) {
    loadTheme(1);
    crashAt(100, 0);
    h.seconds(4.1);
    int score = gm().score;
    // With no bonus levels and no crash, flip or drag points, the score is just the distance.
    ASSERT_EQ(score, 100);
    level.pin->transform().setEulerAngles(Vec3(0, 0, 60));
    int before = C_API::GetCurrency();

    gm().Freecoinsclicked();
    EXPECT_FALSE(level.pin->enabled()) << "the pin stops where it is";
    EXPECT_EQ(gm().multiplier, 6);
    // A video that was not completed pays nothing and starts no scene change, and the player can
    // try again.
    ads.finishVideo(false);
    h.seconds(1);
    EXPECT_EQ(C_API::GetCurrency(), before);
    EXPECT_EQ(scenes::activeScene().name(), "Theme1");
    EXPECT_FALSE(level.loading->gameObject().activeSelf());

    // -40 lies between -25 and -60, which gives 5, so the payout is 5 * 100 = 500.
    level.pin->transform().setEulerAngles(Vec3(0, 0, -40));
    gm().Freecoinsclicked();
    EXPECT_EQ(gm().multiplier, 5);
    ads.finishVideo(true);
    EXPECT_EQ(C_API::GetCurrency(), before) << "never inside the ad layer's callback";
    h.frames(1);
    EXPECT_EQ(C_API::GetCurrency(), before + 5 * score);
    // The payout has already started a scene change, so the press on the next line may neither pay
    // the score again nor redirect the load.
    int mark = loads;
    gm().CheckAndLoadNextScene();  // pressed while the scene is changing
    EXPECT_EQ(C_API::GetCurrency(), before + 5 * score);
    EXPECT_TRUE(loadedAfter(mark, "Theme1"));
}

TEST_F(FlowTest, RetryWithVideoPaysAndReloadsOnlyAfterTheVideo) {
    loadTheme(2);
    crashAt(30, 10);
    h.seconds(4.1);
    int score = gm().score;
    int before = C_API::GetCurrency();
    int loadsBefore = loads;
    gm().Restart(true);
    // A second with the video still open shows that neither payment nor reload starts before its
    // result.
    h.seconds(1);
    EXPECT_EQ(C_API::GetCurrency(), before);
    ads.finishVideo(true);
    h.frames(1);
    EXPECT_EQ(C_API::GetCurrency(), before + score);
    EXPECT_TRUE(loadedAfter(loadsBefore, "Theme2"));
    EXPECT_EQ(loads, loadsBefore + 1);
}

TEST_F(FlowTest, PanelsSlideOutAndTheLaterCallWins) {
    loadTheme(1);
    EXPECT_EQ(ads.count("page Menu 1 0"), 1);
    // The main menu is requested 1 s after the start and needs another 0.26 s, so it is still
    // hidden at 1.2 s and visible at 1.3 s.
    h.seconds(1.2);
    EXPECT_FALSE(level.mainMenu->activeSelf());
    h.seconds(0.1);
    EXPECT_TRUE(level.mainMenu->activeSelf()) << "opened 1 s after the start, shown 0.26 s later";

    // The themes are requested 0.1 s after the garage. The garage still appears at about 0.26 s,
    // and the themes replace it at about 0.36 s, so the checks at 0.3 s and 0.5 s see one panel
    // each.
    gm().OpenMenu(level.garage);
    h.seconds(0.1);
    gm().OpenMenu(level.themes);
    h.seconds(0.2);
    EXPECT_TRUE(level.garage->activeSelf());
    EXPECT_FALSE(level.mainMenu->activeSelf());
    h.seconds(0.2);
    EXPECT_FALSE(level.garage->activeSelf());
    EXPECT_TRUE(level.themes->activeSelf());
    EXPECT_GE(ads.count("page LvlSelection 1 0"), 1);

    // This button switches the panels within the call, with no delay to wait for.
    gm().Closethemebutton();
    EXPECT_FALSE(level.themes->activeSelf());
    EXPECT_TRUE(level.mainMenu->activeSelf());
}

TEST_F(FlowTest, CreationReadsTheThemeAndUnlocksTheFirst) {
    loadTheme(3);
    EXPECT_EQ(C_GameManager::Currenthemenumber, 3);
    EXPECT_TRUE(C_API::CheckLevel(1));
    EXPECT_EQ(label(gm().maxDistanceText[0]), "300 M");
    EXPECT_EQ(gm().finishPoint.get(), &gm().finisher->gameObject());

    // A theme on trial keeps its number across the load.
    Selecttheme::Temporaryunlockedtheme = 4;
    loadTheme(2);
    // The number is still 3 from the previous load, neither 2 from the scene's name nor 4 from the
    // trial value.
    EXPECT_EQ(C_GameManager::Currenthemenumber, 3);
}

TEST_F(FlowTest, ACrashCreatesTheEffectsOnceOnTheVehicle) {
    loadTheme(1);
    crashAt(20, 0);
    // Many frames pass with the crash flag set, so effects created on each frame would show up as
    // several blasts.
    h.seconds(1);
    int blasts = 0;
    for (Transform* ch : car().transform().children())
        if (ch->gameObject().name() == "Blast") {
            ++blasts;
            EXPECT_EQ(ch->localPosition(), Vec3(0, 1, 0));
        }
    EXPECT_EQ(blasts, 1);
    // A crash moves the camera back to 30, twice the distance of 15 used after a launch.
    EXPECT_FLOAT_EQ(level.camera->distance, 30.0f);
    EXPECT_FLOAT_EQ(level.camera->height, 5.0f);
    EXPECT_FLOAT_EQ(level.camera->rotation.x, 35.0f);
    EXPECT_TRUE(gm().Paperblast->activeSelf());
}
