// The promotion pages as the game has them: the menu ad and the exit question copied from their
// templates onto the kept ad object's canvas, over the ad manager and analytics, with every
// system of the game running headless. Pictures are handed to the ad manager as if downloaded.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AnalyticsKit.h"
#include "ContentBoot.h"
#include "Harness.h"
#include "ads/AdManager.h"
#include "analytics/FirebaseController.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/data/SceneFile.h"
#include "platform/net/Image.h"
#include "platform/services/Analytics.h"
#include "platform/services/Host.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "promo/ExitPopUp.h"
#include "promo/MenuAdPage.h"

namespace wf::test {

inline std::shared_ptr<const net::Image> picture(int w = 4, int h = 2) {
    auto img = std::make_shared<net::Image>();
    img->width = w;
    img->height = h;
    img->pixels.assign(static_cast<size_t>(w * h * 4), 200);
    return img;
}

struct PromoWorld : ::testing::Test {
    Harness h;
    content::Systems systems{h.engine()};
    GameObject* layer = nullptr;
    GameObject* canvas = nullptr;
    FirebaseController* fc = nullptr;
    AdManager* am = nullptr;
    MenuAdPage* menuAd = nullptr;
    ExitPopUp* exitPopUp = nullptr;

    PromoWorld() {
        services::analytics::setDependencyCheckLatency(0.0);
        services::host::reset();
        scenes::setBuildList({"Start"});
        layer = h.make("AdManager");
        GameObject::dontDestroyOnLoad(layer);
        fc = layer->addComponent<FirebaseController>();
        am = layer->addComponent<AdManager>();
        // A configuration of its own, so one test's changes never reach the next.
        am->M_Ad_Configs = std::make_shared<Ad_Configs>();
        am->M_Ad_Configs->EnsureEnabled();
        am->IsMenuLoaded = true;  // no menu scene to load here
        canvas = h.make("AdCanvas", layer);
        canvas->addComponent<ui::Canvas>()->sortOrder = 100;
        menuAd = copy("UI/MenuAdPage")->getComponent<MenuAdPage>();
        exitPopUp = copy("UI/ExitPopUp")->getComponent<ExitPopUp>();
    }
    ~PromoWorld() override {
        GameObject::destroyImmediate(layer);
        h.frames(1);
        time::setTimeScale(1.0f);
        services::host::reset();
        services::analytics::setDependencyCheckLatency(0.2);
    }

    GameObject* copy(const std::string& templatePath) {
        GameObject* t = scenefile::templateObject(templatePath);
        EXPECT_TRUE(t) << templatePath;
        return t ? GameObject::instantiate(*t, &canvas->transform()) : nullptr;
    }

    // Starts the components and waits for analytics to be ready.
    void start() {
        h.frames(1);
        ASSERT_TRUE(analyticsSettled(h, *fc));
        ASSERT_TRUE(fc->IsFirebaseInitialized);
        ASSERT_EQ(MenuAdPage::instance, menuAd);
        ASSERT_EQ(ExitPopUp::instance, exitPopUp);
    }
    Ad_Configs& cfg() { return am->Configs(); }

    // Analytics event names written so far, in order.
    std::vector<std::string> events() const { return analyticsEvents(h.dataDir()); }
    std::vector<std::string> promoEvents() const {
        std::vector<std::string> out;
        for (auto& e : events())
            if (e.rfind("MenuAd_", 0) == 0) out.push_back(e);
        return out;
    }
    static Vec2 centreOf(GameObject& go) {
        return go.getComponent<ui::RectTransform>()->screenCenter();
    }
};

}  // namespace wf::test
