// The retention pages through the whole game in a real window on the X server: the share
// button and the desktop's clipboard (read back by another program, xclip, while the game runs,
// since an X selection is served by the window that owns it), the menu's rate button, and watch
// to unlock's preview and what its unlock grants in the garage.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>

#include "BootedGame.h"
#include "Harness.h"
#include "ads/AdManager.h"
#include "ads/ToastHandler.h"
#include "app/Game.h"
#include "app/Runtime.h"
#include "game/flow/C_GameManager.h"
#include "platform/core/Engine.h"
#include "platform/prefs/Prefs.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderSystem.h"
#include "platform/services/AdServices.h"
#include "platform/services/Host.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/RectTransform.h"
#include "retention/RatePage.h"
#include "retention/SharePage.h"
#include "retention/WatchToUnlockPopUp.h"

using namespace wf;

namespace {

ui::Button* wiredTo(GameObject& root, const char* component, const char* method) {
    std::vector<ui::Button*> buttons;
    root.getComponentsInChildren(buttons);
    for (ui::Button* b : buttons)
        for (const ui::ActionCall& c : b->onClickCalls)
            if (c.component == component && c.method == method) return b;
    return nullptr;
}

struct RetentionInAWindow : ::testing::Test, test::BootedGame {
    test::TempDir data{"wf-share"};
    log::Capture log;

    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under Xvfb)";
        app::Options o;
        o.adSimFile = test::writeQuietAdSim(data.path());  // the menu is free at once
        o.dataDir = data.str();
        o.offline = true;
        o.windowWidth = 640;
        o.windowHeight = 360;
        ASSERT_TRUE(start(o));
        if (!inAWindow()) GTEST_SKIP() << "no window could be opened";
        // The start scene hands over to the level scene and its main menu.
        for (int i = 0; i < 40 && !SharePage::instance; ++i) engine->runSeconds(0.5);
        ASSERT_NE(SharePage::instance, nullptr) << "no retention pages in the level scene";
        ASSERT_NE(AdManager::instance, nullptr);
        engine->runSeconds(1.5);
    }
    void TearDown() override {
        if (HasFailure())
            for (const auto& l : log.lines())
                if (l.level == log::Level::Error)
                    std::fprintf(stderr, "error: %s\n", l.text.c_str());
        stop();
    }
};

}  // namespace

TEST_F(RetentionInAWindow, TheShareButtonPutsTheStoreLinkOnTheClipboardAndSaysSo) {
    if (test::commandOutput("command -v xclip").empty())
        GTEST_SKIP() << "xclip is missing (package xclip): the clipboard cannot be read back";
    AdManager::instance->ShowSharePopUp();
    engine->runSeconds(1.0);
    GameObject& page = SharePage::instance->gameObject();
    ASSERT_TRUE(page.activeInHierarchy());
    ui::Button* share = wiredTo(page, "SharePage", "ShareClick");
    ASSERT_NE(share, nullptr);
    ASSERT_TRUE(ui::click(share->gameObject()));
    engine->runFrames(2);

    EXPECT_FALSE(page.activeInHierarchy()) << "the popup closes once shared";
    EXPECT_EQ(prefs::getString("IsFBShared"), "true");
    ASSERT_NE(ToastHandler::Instance, nullptr);
    EXPECT_EQ(ToastHandler::Instance->LastToast(), "Link copied: paste it to share");
    EXPECT_TRUE(ToastHandler::Instance->gameObject().activeInHierarchy());

    // The game answers the clipboard request from its frames: keep them going meanwhile.
    auto pasted = std::async(std::launch::async, [] {
        return test::commandOutput("timeout 10 xclip -o -selection clipboard");
    });
    while (pasted.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        engine->runFrames(1);
    EXPECT_EQ(pasted.get(),
              "All New Exciting Game\nhttps://play.google.com/store/apps/details?id=" +
                  services::host::packageIdentifier());
}

TEST_F(RetentionInAWindow, TheMenusRateButtonRatesOnceAndThenStaysQuiet) {
    RateBtnHandler* handler = findObjectOfType<RateBtnHandler>();
    ASSERT_NE(handler, nullptr) << "no rate button on the menu";
    auto* button = handler->gameObject().getComponent<ui::Button>();
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(ui::click(button->gameObject()));
    engine->runSeconds(0.5);
    GameObject& popup = RatePage::instance->gameObject();
    ASSERT_TRUE(popup.activeInHierarchy()) << "the rate button opens the rating popup";
    ASSERT_TRUE(ui::click("Retention/Rate/PopUp/Star2"));
    ASSERT_TRUE(ui::click("Retention/Rate/PopUp/ThankYouBtn"));
    engine->runFrames(2);
    EXPECT_FALSE(popup.activeInHierarchy());
    EXPECT_EQ(prefs::getString("IsRated"), "true");
    EXPECT_FALSE(button->interactable) << "rated: the button has done its work";
    EXPECT_FALSE(ui::click(button->gameObject()));
    engine->runFrames(2);
    EXPECT_FALSE(popup.activeInHierarchy());
}

TEST_F(RetentionInAWindow, WatchToUnlockShowsTheOfferedCarThroughThePreviewCameraAndGivesIt) {
    WatchToUnlockPopUp* unlock = WatchToUnlockPopUp::instance;
    ASSERT_NE(unlock, nullptr);
    GameObject* camera = AdManager::instance->Upgrades_N_Camera.get();
    ASSERT_NE(camera, nullptr);
    EXPECT_FALSE(camera->activeSelf()) << "off until a preview is shown";
    unlock->Open();
    engine->runSeconds(2.0);
    ASSERT_TRUE(unlock->gameObject().activeInHierarchy());
    ASSERT_TRUE(camera->activeInHierarchy());
    const int at = unlock->SelectedUpgradeIndex;
    ASSERT_GE(at, 0);
    ASSERT_LT(at, static_cast<int>(unlock->AllUpgrades.size()));
    for (size_t i = 0; i < unlock->AllUpgrades.size(); ++i)
        EXPECT_EQ(unlock->AllUpgrades[i]->activeSelf(), static_cast<int>(i) == at) << i;

    // The picture in the popup shows what that camera draws, and the car is in it.
    auto* cam = camera->getComponent<render::Camera>();
    ASSERT_NE(cam, nullptr);
    ASSERT_NE(cam->targetTexture, nullptr);
    std::vector<ui::RawImage*> pictures;
    unlock->gameObject().getComponentsInChildren(pictures);
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_EQ(pictures[0]->texture, cam->targetTexture) << "the popup shows the camera's picture";
    std::vector<uint8_t> px;
    int w = 0, h = 0;
    ASSERT_TRUE(render::RenderSystem::instance()->captureFrame(px, w, h));
    const ui::Rect r = pictures[0]->gameObject().getComponent<ui::RectTransform>()->screenRect();
    // Rows of the capture run from the top; screen rectangles from the bottom.
    int painted = 0, total = 0;
    for (int y = static_cast<int>(r.yMin()); y < static_cast<int>(r.yMax()); y += 2)
        for (int x = static_cast<int>(r.xMin()); x < static_cast<int>(r.xMax()); x += 2) {
            const uint8_t* p = &px[(static_cast<size_t>(h - 1 - y) * w + x) * 4];
            ++total;
            // The stage behind is a dark, nearly grey card; the car is painted and lit.
            if (std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}) > 60) ++painted;
        }
    EXPECT_GT(painted, total / 20) << painted << " of " << total << " pixels show the car";

    // A granted video unlocks that car: the garage owns it.
    const int vehicle = unlock->UnlockUpgradeIndexs[static_cast<size_t>(at)];
    EXPECT_FALSE(C_GameManager::vehicleOwned(vehicle));
    ASSERT_TRUE(ui::click("Retention/WatchToUnlock/PopUp/Offer/Unlock"));
    for (int i = 0; i < 40 && !services::AdServices::current()->openAd().open; ++i)
        engine->runFrames(1);
    ASSERT_TRUE(services::AdServices::current()->openAd().open) << "no rewarded video";
    services::AdServices::current()->closeOpenAd(true);
    engine->runSeconds(1.0);
    EXPECT_TRUE(unlock->IsShowUnlockedPop);
    EXPECT_TRUE(C_GameManager::vehicleOwned(vehicle));
    EXPECT_EQ(prefs::getInt("UpgradeSingleItemWatch"), 1);
    ASSERT_TRUE(ui::click("Retention/WatchToUnlock/PopUp/Congratulations/Continue"));
    engine->runFrames(2);
    EXPECT_FALSE(unlock->gameObject().activeInHierarchy());
    EXPECT_FALSE(camera->activeSelf()) << "closing hides the preview camera";
}
