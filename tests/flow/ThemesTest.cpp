// Theme choice, lock overlays and the loading screen.
#include "FlowFixture.h"
#include "game/data/C_API.h"
#include "platform/prefs/Prefs.h"

using namespace wf;
using flowtest::FlowTest;

// The overlays are refreshed when the theme list becomes active, so the test closes and reopens it
// after changing the saved flags.
TEST_F(FlowTest, LockOverlaysFollowTheSavedThemes) {
    loadTheme(1);
    level.themes->setActive(true);
    auto& locks = level.selecttheme->Lockedobjs;
    EXPECT_FALSE(locks[0]->activeSelf());
    for (int i = 1; i < 5; ++i) EXPECT_TRUE(locks[i]->activeSelf()) << i;

    // Overlay i belongs to theme i + 1: unlocking 2 and 4 clears locks[1] and locks[3] and leaves
    // locks[2] up.
    C_API::UnlockLevel(2);
    C_API::UnlockLevel(4);
    level.themes->setActive(false);
    level.themes->setActive(true);
    EXPECT_FALSE(locks[1]->activeSelf());
    EXPECT_TRUE(locks[2]->activeSelf());
    EXPECT_FALSE(locks[3]->activeSelf());
}

TEST_F(FlowTest, LockedThemesLoadNothing) {
    loadTheme(1);
    int mark = loads;
    level.selecttheme->Changetheme(3);
    EXPECT_EQ(ads.count("action LvlSelection_Play 1 0"), 1);
    gm().SelectScene(3);
    EXPECT_TRUE(level.locked->activeSelf()) << "SelectScene shows the locked notice";
    // Half a second of frames gives a delayed load time to show up in the counter.
    h.seconds(0.5);
    EXPECT_EQ(loads, mark);
    EXPECT_FALSE(level.loading->gameObject().activeSelf());
}

TEST_F(FlowTest, AnUnlockedThemeLoadsThroughTheLoadingScreen) {
    C_API::UnlockLevel(3);
    loadTheme(1);
    // A leftover temporary unlock of another theme has to be dropped by the new choice, which sets
    // it back to -1.
    Selecttheme::Temporaryunlockedtheme = 2;
    int mark = loads;
    level.selecttheme->Changetheme(3);
    EXPECT_EQ(Selecttheme::Temporaryunlockedtheme, -1);
    EXPECT_EQ(prefs::getInt("SelectedScene"), 3);
    EXPECT_EQ(LoadingPage::Levelname, "Theme3");
    ASSERT_TRUE(level.loading->gameObject().activeSelf());
    level.loading->Gotolevel();  // a second request is ignored
    gm().Gotolevel(3);
    h.frames(1);
    // With no progress reported yet, label and bar start at 0 + 0.1, hence 10 % and a fill of 0.1.
    EXPECT_EQ(level.loading->_Loadingnumbertext->text, "LOADING 10 %");
    EXPECT_FLOAT_EQ(level.loading->_ProgressBarSlider->fillAmount, 0.1f);
    ASSERT_TRUE(loadedAfter(mark, "Theme3"));
    h.seconds(0.5);
    // One load in all, although three calls asked for it.
    EXPECT_EQ(loads, mark + 1);
    EXPECT_EQ(C_GameManager::Currenthemenumber, 3);
}

TEST_F(FlowTest, TheLoadingLabelShowsTheProgressPlusTen) {
    loadTheme(1);
    LoadingPage::Levelname = "Theme2";
    level.loading->Open();
    level.loading->Gotolevel();
    ui::Text* percent = level.loading->_Loadingnumbertext.get();
    int mark = loads;
    h.frames(3);
    ASSERT_TRUE(level.loading->_async);
    // Read before the frame that writes the label. A progress of 0.5 would give 0.6 and so show 60
    // %.
    float p = level.loading->_async->progress();
    h.frames(1);
    EXPECT_EQ(percent->text,
              "LOADING " + std::to_string(static_cast<int>((p + 0.1f) * 100)) + " %");
    // 90 % of the load fills the bar.
    level.loading->_async->setProgress(0.9f);
    h.frames(1);
    EXPECT_EQ(percent->text, "LOADING 100 %");
    EXPECT_FLOAT_EQ(level.loading->_ProgressBarSlider->fillAmount, 1.0f);
    EXPECT_TRUE(loadedAfter(mark, "Theme2"));
}

TEST_F(FlowTest, WithoutALoadingPageAChoiceOnlyStoresTheTheme) {
    loadTheme(1);
    // Destroyed at once, so the call below already finds no page: the choice is still saved, but
    // no load starts and an error is logged.
    GameObject::destroyImmediate(&level.loading->gameObject());
    int mark = loads;
    gm().Gotolevel(1);
    h.seconds(0.5);
    EXPECT_EQ(prefs::getInt("SelectedScene"), 1);
    EXPECT_EQ(loads, mark);
    EXPECT_TRUE(h.log().containsError("no loading page"));
}
