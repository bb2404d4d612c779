// The ad layer on a kept object (analytics, ad manager, mediation, ad-break popup, toast) over
// simulated networks whose outcomes the test scripts. startLayer() runs the first frames.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AnalyticsKit.h"
#include "Harness.h"
#include "ads/AdBreakPopHandler.h"
#include "ads/AdController.h"
#include "ads/AdManager.h"
#include "ads/ToastHandler.h"
#include "analytics/FirebaseController.h"
#include "platform/core/Time.h"
#include "platform/services/AdServices.h"
#include "platform/services/Analytics.h"

namespace wf::test {

using services::AdFormat;
using services::AdNetwork;
using AdType = AdController::AdType;

struct AdLayer : ::testing::Test {
    Harness h;
    std::unique_ptr<services::AdServices> ads;
    GameObject* layer = nullptr;
    FirebaseController* fc = nullptr;
    AdManager* am = nullptr;
    AdController* ac = nullptr;
    AdBreakPopHandler* popup = nullptr;
    ToastHandler* toast = nullptr;

    AdLayer() {
        services::analytics::setDependencyCheckLatency(0.0);
        services::AdSimConfig cfg;
        cfg.behaviour(AdNetwork::Network1, AdFormat::AppOpen).enabled = false;
        ads = std::make_unique<services::AdServices>(cfg);
        h.engine().addSystem(ads.get());
        layer = h.make("AdLayer");
        GameObject::dontDestroyOnLoad(layer);
        fc = layer->addComponent<FirebaseController>();
        am = layer->addComponent<AdManager>();
        // A configuration of its own, so changes made by one test never reach the next.
        am->M_Ad_Configs = std::make_shared<Ad_Configs>();
        am->M_Ad_Configs->EnsureEnabled();
        am->IsMenuLoaded = true;  // no menu scene in these tests
        ac = layer->addComponent<AdController>();
        popup = h.make("AdBreak", layer)->addComponent<AdBreakPopHandler>();
        toast = h.make("Toast", layer)->addComponent<ToastHandler>();
    }
    ~AdLayer() override {
        GameObject::destroyImmediate(layer);
        h.frames(1);
        h.engine().removeSystem(ads.get());
        time::setTimeScale(1.0f);
        services::analytics::setDependencyCheckLatency(0.2);
    }

    // Starts the components and waits for analytics to be ready.
    void startLayer() {
        h.frames(1);
        ASSERT_TRUE(analyticsSettled(h, *fc));
        ASSERT_TRUE(fc->IsFirebaseInitialized);
    }
    Ad_Configs& cfg() { return am->Configs(); }

    // Analytics event names written so far, in order.
    std::vector<std::string> events() const { return analyticsEvents(h.dataDir()); }
    int count(const std::string& name) const {
        int n = 0;
        for (auto& e : events()) n += e == name;
        return n;
    }
    int loads(AdNetwork n, AdFormat f) const { return ads->loadsStarted(n, f); }
};

}  // namespace wf::test
