// The menu ad over the real page template: when it shows, what its close button and picture do,
// and that it shows at most once a run and never without its picture.
#include "PromoFixture.h"
#include "platform/input/Input.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"

namespace {

using namespace wf;
using wf::test::picture;
using MenuAd = wf::test::PromoWorld;
using PageType = AdManager::PageType;

// Finds a child by its slash-separated path under root and returns null when there is none, so
// callers check the result before using it.
GameObject* button(GameObject& root, const char* path) {
    Transform* t = root.transform().find(path);
    return t ? &t->gameObject() : nullptr;
}

TEST_F(MenuAd, ShowsAfterItsDelayWithTheCloseButtonGrowingInLate) {
    start();
    am->MenuAdTexture = picture();
    am->menuAdDelay = 1.0f;
    am->RunActions(PageType::Menu, 1, 0);
    // Both flags go up as soon as the rules run, before the delay has passed and while the page is
    // still inactive.
    EXPECT_TRUE(am->IsMenuAdShown);
    EXPECT_TRUE(am->IsForceHideBannerAd);
    // With a delay of 1.0 s the page is still hidden at 0.9 s and has to be open at 1.1 s.
    h.seconds(0.9);
    EXPECT_FALSE(menuAd->gameObject().activeSelf());
    h.seconds(0.2);
    ASSERT_TRUE(menuAd->gameObject().activeSelf());
    ASSERT_TRUE(menuAd->MenuAdImg);
    ASSERT_TRUE(menuAd->MenuAdImg->texture);
    EXPECT_EQ(menuAd->MenuAdImg->texture->width(), 4);
    EXPECT_EQ(promoEvents(), std::vector<std::string>{"MenuAd_Open"});
    ASSERT_TRUE(menuAd->CloseBtn);
    Transform& close = menuAd->CloseBtn->transform();
    // Shown at 1.0 s: nothing of the button until 2.5 s later, full size 0.4 s after that.
    h.seconds(2.3);
    // The clock stands at 0.9 + 0.2 + 2.3 = 3.4 s, just short of the 3.5 s at which the button
    // starts to grow.
    EXPECT_FLOAT_EQ(close.localScale().x, 0.0f);
    EXPECT_LT(menuAd->MenuAdImg->fadeAlpha(), 1.01f);
    EXPECT_FLOAT_EQ(menuAd->MenuAdImg->fadeAlpha(), 1.0f);
    h.seconds(0.55);
    // Another 0.55 s makes 3.95 s, past the end of the growth at 3.9 s. The tolerance allows for a
    // small rest left by the animation.
    EXPECT_NEAR(close.localScale().x, 1.0f, 1e-3);
    EXPECT_NEAR(close.localScale().y, 1.0f, 1e-3);
}

TEST_F(MenuAd, OpensAtMostOncePerRunAndNeverWithoutItsPicture) {
    start();
    am->RunActions(PageType::Menu, 1, 0);
    h.seconds(1.5);
    EXPECT_FALSE(menuAd->gameObject().activeSelf());
    // The attempt without a picture leaves the flag down, so it does not use up the one showing of
    // the run and the next call can still open the page.
    EXPECT_FALSE(am->IsMenuAdShown);

    am->MenuAdTexture = picture();
    am->RunActions(PageType::Menu, 1, 0);
    h.seconds(1.5);
    // The page opens within the same 1.5 s wait used above, so that wait was long enough for the
    // earlier check to mean something.
    ASSERT_TRUE(menuAd->gameObject().activeSelf());
    menuAd->Close();
    EXPECT_FALSE(menuAd->gameObject().activeSelf());
    // The picture is still set, so only the once-a-run rule can keep the page shut here. The event
    // list confirms it with a single open and a single close.
    am->RunActions(PageType::Menu, 1, 0);
    h.seconds(1.5);
    EXPECT_FALSE(menuAd->gameObject().activeSelf());
    EXPECT_EQ(promoEvents(), (std::vector<std::string>{"MenuAd_Open", "MenuAd_Close"}));
    // Closing handed the menu back to the rules, which no longer hide the banner for it.
    EXPECT_FALSE(am->IsForceHideBannerAd);
}

TEST_F(MenuAd, TappingThePictureOpensItsLinkThenForceClosesAndCountsTheClick) {
    start();
    cfg().MenuAdLinkTo = "market://details?id=com.pinefold.skyhopper";
    am->MenuAdTexture = picture();
    am->RunActions(PageType::Menu, 1, 0);
    h.seconds(1.5);
    ASSERT_TRUE(menuAd->gameObject().activeSelf());
    // A real press in the middle of the screen lands on the picture.
    GameObject* pic = button(menuAd->gameObject(), "Frame/Picture");
    ASSERT_TRUE(pic);
    input::scripted()->tap(centreOf(*pic));
    h.frames(3);
    EXPECT_FALSE(menuAd->gameObject().activeSelf());
    EXPECT_EQ(services::host::openedUrls(),
              std::vector<std::string>{"market://details?id=com.pinefold.skyhopper"});
    // The order matters: the page is closed before the click is counted, and this way of closing
    // has its own event instead of MenuAd_Close.
    EXPECT_EQ(promoEvents(),
              (std::vector<std::string>{"MenuAd_Open", "MenuAd_ForceClose", "MenuAd_Clicks"}));
    EXPECT_FALSE(am->IsForceHideBannerAd);
}

TEST_F(MenuAd, ALinkOutsideTheAllowedSchemesOpensNothingButThePageStillCloses) {
    start();
    for (const char* link : {"file:///etc/passwd", "javascript:alert(1)", ""}) {
        SCOPED_TRACE(link);
        cfg().MenuAdLinkTo = link;
        // The page is activated directly, without RunActions, so the once-a-run rule does not get
        // in the way and each link starts with an open page.
        menuAd->gameObject().setActive(true);
        menuAd->MenuAdClick();
        EXPECT_FALSE(menuAd->gameObject().activeSelf());
    }
    // Opened links add up over the whole loop, so one check at the end covers every pass.
    EXPECT_TRUE(services::host::openedUrls().empty());
}

TEST_F(MenuAd, CoversTheMenuSoAPressOnAButtonBelowReachesNothing) {
    GameObject* menuCanvas = h.make("Canvas");
    menuCanvas->addComponent<ui::Canvas>();
    GameObject* play = h.make("Play", menuCanvas);
    auto* rt = play->addComponent<ui::RectTransform>();
    rt->sizeDelta = {400, 200};
    play->addComponent<ui::Image>();
    int clicks = 0;
    play->addComponent<ui::Button>()->onClick.addListener([&] { ++clicks; });
    start();
    input::scripted()->tap(centreOf(*play));
    h.frames(3);
    // Proves that a tap at this point reaches the button while no ad is up. Without it, the
    // unchanged count at the end could also come from a tap that missed.
    ASSERT_EQ(clicks, 1);

    am->MenuAdTexture = picture();
    am->RunActions(PageType::Menu, 1, 0);
    h.seconds(1.5);
    ASSERT_TRUE(menuAd->gameObject().activeSelf());
    input::scripted()->tap(centreOf(*play));
    h.frames(3);
    EXPECT_EQ(clicks, 1);
}

}  // namespace
