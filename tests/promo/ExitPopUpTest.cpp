// The exit question over the real template: which variant the back key opens, what it does to
// game time, the window's close button, and that yes ends the game with the progress kept.
#include "PromoFixture.h"
#include "platform/input/AppState.h"
#include "platform/input/Input.h"
#include "platform/prefs/Prefs.h"

namespace {

using namespace wf;
using wf::test::picture;
using ExitQuestion = wf::test::PromoWorld;

void pressBack(test::Harness& h) {
    input::scripted()->pressKey(input::Key::Escape);
    h.frames(2);
}

TEST_F(ExitQuestion, TheBackKeyOpensTheVariantOfTheOrientationAndTheImageItHas) {
    start();
    struct Row {
        const char* what;
        bool image, landscape;
        Ref<GameObject> ExitPopUp::*variant;
        Ref<ui::RawImage> ExitPopUp::*img;  // gets the picture; null: none does
    } rows[] = {
        {"landscape with picture", true, true, &ExitPopUp::PopUp_Ad_Landscape,
         &ExitPopUp::ExitAdImg_L},
        {"portrait with picture", true, false, &ExitPopUp::PopUp_Ad_Portrait,
         &ExitPopUp::ExitAdImg_P},
        {"no picture", false, true, &ExitPopUp::PopUp_NoAd, nullptr},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        am->b_IslandScape = r.landscape;
        am->ExitAdTexture = r.image ? picture() : nullptr;
        exitPopUp->ExitAdImg_L->texture = nullptr;
        exitPopUp->ExitAdImg_P->texture = nullptr;
        if (r.image) exitPopUp->SetExitAdTexture();
        pressBack(h);
        ASSERT_TRUE(exitPopUp->isNativeExitOpened);
        EXPECT_EQ(exitPopUp->OpenVariant(), (exitPopUp->*r.variant).get());
        if (r.img) {
            EXPECT_TRUE((exitPopUp->*r.img)->texture);
        }
        EXPECT_FALSE(exitPopUp->ExitAdImg_L->texture && exitPopUp->ExitAdImg_P->texture);
        EXPECT_EQ(time::timeScale(), 0.0f);
        pressBack(h);
        EXPECT_FALSE(exitPopUp->isNativeExitOpened);
        EXPECT_EQ(exitPopUp->OpenVariant(), nullptr);
        EXPECT_EQ(time::timeScale(), 1.0f);
    }
}

TEST_F(ExitQuestion, WithAdsSwitchedOffTheDownloadedPictureStaysOutOfThePopup) {
    start();
    cfg().IsAdsOn = 0;
    am->b_IslandScape = true;
    am->ExitAdTexture = picture();
    exitPopUp->SetExitAdTexture();
    pressBack(h);
    EXPECT_EQ(exitPopUp->OpenVariant(), exitPopUp->PopUp_Ad_Landscape.get());
    EXPECT_FALSE(exitPopUp->ExitAdImg_L->texture);
}

TEST_F(ExitQuestion, AGamePausedBeforeTheQuestionStaysPausedAfterIt) {
    start();
    time::setTimeScale(0.0f);
    pressBack(h);
    EXPECT_TRUE(exitPopUp->IsTimeScalezeroAlready);
    exitPopUp->NoClick();
    EXPECT_EQ(time::timeScale(), 0.0f);
    EXPECT_FALSE(exitPopUp->IsTimeScalezeroAlready);
    // Running again: the next opening stops time and its closing restores it.
    time::setTimeScale(1.0f);
    pressBack(h);
    EXPECT_EQ(time::timeScale(), 0.0f);
    pressBack(h);
    EXPECT_EQ(time::timeScale(), 1.0f);
}

TEST_F(ExitQuestion, ClosingTheWindowAsksTheSameQuestionInsteadOfQuitting) {
    start();
    EXPECT_TRUE(input::requestClose());
    h.frames(1);
    EXPECT_TRUE(exitPopUp->isNativeExitOpened);
    EXPECT_FALSE(h.engine().quitRequested());
    // A second close while it asks leaves the one question up.
    EXPECT_TRUE(input::requestClose());
    EXPECT_TRUE(exitPopUp->isNativeExitOpened);
    exitPopUp->NoClick();
    EXPECT_FALSE(h.engine().quitRequested());
    // Without the popup the window closes as it always did.
    GameObject::destroyImmediate(&exitPopUp->gameObject());
    EXPECT_FALSE(input::requestClose());
}

TEST_F(ExitQuestion, YesEndsTheGameWithAValueSetJustBeforeKeptAcrossARestart) {
    start();
    pressBack(h);
    prefs::setInt("Currency", 4321);
    exitPopUp->YesClick();
    EXPECT_TRUE(h.engine().quitRequested());
    prefs::close();
    ASSERT_TRUE(prefs::open(h.dataDir()));
    EXPECT_EQ(prefs::getInt("Currency", 0), 4321);
}

TEST_F(ExitQuestion, TappingTheExitAdOpensItsLinkOnlyWhenThereIsOne) {
    start();
    am->b_IslandScape = true;
    am->ExitAdTexture = picture();
    pressBack(h);
    exitPopUp->ExitAdClick();
    EXPECT_TRUE(services::host::openedUrls().empty());
    cfg().ExitAdLinkTo = "https://play.google.com/store/apps/details?id=com.pinefold.tilerush";
    GameObject* pic = &exitPopUp->ExitAdImg_L->gameObject();
    input::scripted()->tap(centreOf(*pic));
    h.frames(3);
    EXPECT_EQ(services::host::openedUrls(), std::vector<std::string>{cfg().ExitAdLinkTo});
    // The popup stays: the player still has to answer.
    EXPECT_TRUE(exitPopUp->isNativeExitOpened);
}

}  // namespace

namespace {

using namespace wf;
using ExitQuestionAndOthers = wf::test::PromoWorld;

TEST_F(ExitQuestionAndOthers, ThePopupsAndTheRunTakeTheBackKeyFirstButNotWhileItAsks) {
    start();
    bool popupOpen = true;
    int pauses = 0;
    input::onBack(&popupOpen, [&] {
        if (!popupOpen) return false;
        popupOpen = false;
        return true;
    });
    pressBack(h);
    EXPECT_FALSE(popupOpen);
    EXPECT_FALSE(exitPopUp->isNativeExitOpened);
    pressBack(h);
    EXPECT_TRUE(exitPopUp->isNativeExitOpened);
    input::removeBackHandler(&popupOpen);

    // A run that pauses on every back press, and the question opened over it by the window.
    exitPopUp->NoClick();
    input::onBack(&pauses, [&] { return ++pauses > 0; });
    input::requestClose();
    pressBack(h);
    EXPECT_FALSE(exitPopUp->isNativeExitOpened);
    EXPECT_EQ(pauses, 0);
    pressBack(h);
    EXPECT_EQ(pauses, 1);
    input::removeBackHandler(&pauses);
}

}  // namespace
