// The simulated ads take the pointer on the UI's own input path: a tap on an open ad or a banner
// never reaches the game's controls beneath it.
#include <gtest/gtest.h>

#include "UiFixture.h"
#include "platform/services/AdServices.h"
#include "platform/services/detail/AdOverlay.h"

using namespace wf;
using namespace wf::services;

namespace {

// A 1920x1080 screen with a settings button under the ads' close button, a retry button in the
// middle (under an ad's body) and a held gas pedal at the left.
struct AdOverlayInput : ui::testing::UiTest {
    std::unique_ptr<AdServices> ads;
    ui::Button* settings = nullptr;
    ui::Button* retry = nullptr;
    ui::Button* gas = nullptr;
    GameObject* root = nullptr;
    int settingsClicks = 0, retryClicks = 0, gasPresses = 0, gasReleases = 0;
    int adClicks = 0, adCloses = 0, bannerClicks = 0;
    Vec2 closePoint, bodyPoint{960, 540};

    AdOverlayInput() {
        AdSimConfig cfg;
        ads = std::make_unique<AdServices>(cfg);
        ads->setAutoClose(false);
        h.engine().addSystem(ads.get());
        GameObject* c = root = canvas();
        const detail::OverlayRect r = detail::closeButtonRect(1920, 1080);
        closePoint = {(r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2};
        settings = button("Settings", c, closePoint - Vec2{960, 540}, {200, 200});
        retry = button("Retry", c, {0, 0}, {300, 150});
        gas = button("Gas", c, {-800, -400}, {200, 200});
        settings->onClick.addListener([this] { ++settingsClicks; });
        retry->onClick.addListener([this] { ++retryClicks; });
        gas->onPress.addListener([this] { ++gasPresses; });
        gas->onRelease.addListener([this] { ++gasReleases; });
        h.frames(1);
    }
    ~AdOverlayInput() override { h.engine().removeSystem(ads.get()); }

    void openAd() {
        Presentation p;
        p.clicked = [this] { ++adClicks; };
        p.closed = [this] { ++adCloses; };
        ASSERT_TRUE(ads->present(std::move(p)));
        h.frames(1);
        ASSERT_TRUE(ads->openAd().onScreen);
    }
    void tapAt(Vec2 p) {
        script().pointerDown(p);
        h.frames(1);
        script().pointerUp();
        h.frames(1);
    }
};

}  // namespace

TEST_F(AdOverlayInput, TheCloseButtonAndTheBodyOfAnAdKeepTheirTapsFromTheControlsBeneath) {
    openAd();
    EXPECT_TRUE(ui::isPointerOverUI()) << "the game must treat the pointer as taken";

    // The close button closes on its release, and that release reaches nothing below.
    script().pointerDown(closePoint);
    h.frames(1);
    EXPECT_TRUE(ads->openAd().open);
    script().pointerUp();
    h.frames(1);
    EXPECT_FALSE(ads->openAd().open);
    EXPECT_EQ(adCloses, 1);
    h.frames(2);
    EXPECT_EQ(settingsClicks, 0);

    // A tap on the body is the ad's click, not the retry button's.
    openAd();
    tapAt(bodyPoint);
    EXPECT_EQ(adClicks, 1);
    EXPECT_EQ(retryClicks, 0);
    EXPECT_TRUE(ads->openAd().open);

    // A press that began on the ad stays the ad's even when the ad closes before the release.
    script().pointerDown(bodyPoint);
    h.frames(1);
    ads->closeOpenAd(false);
    h.frames(1);
    script().pointerUp();
    h.frames(1);
    EXPECT_EQ(retryClicks, 0);
    EXPECT_EQ(adClicks, 1) << "released over no ad: no click";

    // With the ad gone the same controls answer again.
    tapAt(closePoint);
    tapAt(bodyPoint);
    EXPECT_EQ(settingsClicks, 1);
    EXPECT_EQ(retryClicks, 1);
}

TEST_F(AdOverlayInput, AnAdThatOpensOverAHeldControlLetsItGoAndScriptedClicksAreRefused) {
    script().pointerDown(Vec2{160, 140});  // on the gas pedal
    h.frames(1);
    ASSERT_EQ(gasPresses, 1);
    openAd();
    EXPECT_EQ(gasReleases, 1) << "the pedal is let go when the ad covers it";
    script().pointerUp();
    h.frames(1);
    EXPECT_EQ(gasReleases, 1);

    h.log().clear();
    EXPECT_FALSE(ui::click(retry->gameObject()));
    EXPECT_EQ(retryClicks, 0);
    EXPECT_TRUE(h.log().containsError("an ad covers the screen"));
    ads->closeOpenAd(false);
    EXPECT_TRUE(ui::click(retry->gameObject()));
    EXPECT_EQ(retryClicks, 1);
}

TEST_F(AdOverlayInput, ABannerTakesTheTapsOnItsStripOnly) {
    // Across the bottom strip and above it.
    ui::Button* under = button("UnderBanner", root, {0, -440}, {400, 200});
    int underClicks = 0;
    under->onClick.addListener([&] { ++underClicks; });
    const uint64_t banner = ads->addBanner(AdNetwork::Network1, [this] { ++bannerClicks; });
    h.frames(1);

    tapAt({960, 40});
    EXPECT_EQ(underClicks, 1) << "a hidden banner takes nothing";
    ads->setBannerVisible(banner, true);
    tapAt({960, 40});
    EXPECT_EQ(bannerClicks, 1);
    EXPECT_EQ(underClicks, 1);
    tapAt(bodyPoint);
    EXPECT_EQ(retryClicks, 1) << "the rest of the screen is the game's";

    // A press on a control that ends over the banner clicks nothing.
    script().pointerDown({960, 150});  // the part of the button above the strip
    h.frames(1);
    script().pointerMove({960, 40});
    h.frames(1);
    script().pointerUp();
    h.frames(1);
    EXPECT_EQ(underClicks, 1);
    EXPECT_EQ(bannerClicks, 1);
}
