// Taps on a simulated ad over the real level scene: the start-up ad's close button lies over
// the main menu's settings button, an interstitial's body over the result screen's buttons.
// Neither tap may reach the game beneath.
#include <gtest/gtest.h>

#include "ContentBoot.h"
#include "Harness.h"
#include "game/data/C_API.h"
#include "game/flow/C_GameManager.h"
#include "game/flow/Selecttheme.h"
#include "platform/core/Scene.h"
#include "platform/input/Input.h"
#include "platform/services/AdServices.h"
#include "platform/services/detail/AdOverlay.h"
#include "platform/ui/RectTransform.h"

namespace {

using namespace wf;

struct SceneAdTaps : ::testing::Test {
    test::Harness h;
    content::Systems systems{h.engine()};
    services::AdServices ads{services::AdSimConfig{}};

    SceneAdTaps() {
        ads.setAutoClose(false);
        h.engine().addSystem(&ads);
        C_GameManager::Currenthemenumber = -1;
        C_GameManager::Previouscarindex.clear();
        Selecttheme::Temporaryunlockedtheme = -1;
    }
    ~SceneAdTaps() override { h.engine().removeSystem(&ads); }

    void openAd(services::AdFormat format) {
        services::Presentation p;
        p.format = format;
        ASSERT_TRUE(ads.present(std::move(p)));
        h.frames(1);
    }
    void tapAt(Vec2 p) {
        input::scripted()->pointerDown(p);
        h.frames(1);
        input::scripted()->pointerUp();
        h.frames(2);
    }
    static Vec2 centreOf(const ui::Button& b) {
        return b.gameObject().getComponent<ui::RectTransform>()->screenCenter();
    }
};

}  // namespace

TEST_F(SceneAdTaps, TheStartUpAdsCloseAndAnInterstitialsBodyKeepTheirTapsFromTheGame) {
    scenes::loadScene("Theme1");
    h.seconds(1.5);  // the main menu opens after 1 s
    C_GameManager* gm = C_GameManager::Instance();
    ASSERT_TRUE(gm && gm->mainMenu->activeSelf());
    const services::detail::OverlayRect close = services::detail::closeButtonRect(1920, 1080);
    const Vec2 closePoint{(close.x0 + close.x1) / 2, (close.y0 + close.y1) / 2};

    openAd(services::AdFormat::AppOpen);
    tapAt(closePoint);
    EXPECT_FALSE(ads.openAd().open);
    EXPECT_FALSE(gm->Settingspage->activeSelf()) << "the close reached the settings button";

    // The result screen: a tap on the ad over retry (or next) neither pays nor reloads.
    gm->FinishGame();
    h.seconds(1.0);
    ui::Button* choice = gm->restartSceneButton->gameObject().activeInHierarchy()
                             ? gm->restartSceneButton.get()
                             : gm->nextSceneButton.get();
    ASSERT_TRUE(choice && choice->gameObject().activeInHierarchy());
    const int coins = C_API::GetCurrency();
    openAd(services::AdFormat::Interstitial);
    tapAt(centreOf(*choice));
    EXPECT_TRUE(ads.openAd().open) << "a tap on the body is the ad's";
    h.seconds(2.0);
    EXPECT_EQ(C_API::GetCurrency(), coins);
    EXPECT_EQ(C_GameManager::Instance(), gm) << "the level reloaded behind the ad";
    EXPECT_FALSE(gm->scorePaid());

    // With the ad closed the same tap is the game's.
    ads.closeOpenAd(false);
    tapAt(centreOf(*choice));
    EXPECT_TRUE(gm->scorePaid());
}
