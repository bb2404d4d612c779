// The consent flow on network 1's simulated consent service: when the form shows, what is kept
// across starts, test mode, the form as the player's real choice, and failures that leave the
// ads running.
#include <gtest/gtest.h>

#include <filesystem>

#include "Harness.h"
#include "ads/AdController.h"
#include "ads/AdMobUMPHandler.h"
#include "platform/input/Input.h"
#include "platform/services/AdServices.h"
#include "platform/services/Consent.h"
#include "platform/services/Network1.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UISystem.h"

namespace {

using namespace wf;
namespace net1 = wf::services::net1;
using net1::AdPersonalisation;
using net1::ConsentForm;
using net1::ConsentInformation;

// Runs the consent flow on a simulated engine. The engine is given pointers to the three systems
// held here, so they have to be taken out of it again before these members are destroyed.
struct Consent : ::testing::Test {
    test::Harness h;
    input::InputSystem input;
    ui::UISystem ui;
    services::AdServices ads{services::AdSimConfig{}};
    // The ad object of the current start, null until startApp first runs. The fixture destroys it,
    // either at the next start or in the destructor.
    GameObject* layer = nullptr;

    Consent() {
        h.engine().addSystem(&input);
        h.engine().addSystem(&ui);
        h.engine().addSystem(&ads);
    }
    ~Consent() override {
        // The ad object goes first, while the systems are still registered, and one frame runs
        // before they are removed in the reverse of the order they were added.
        if (layer) GameObject::destroyImmediate(layer);
        h.frames(1);
        h.engine().removeSystem(&ads);
        h.engine().removeSystem(&ui);
        h.engine().removeSystem(&input);
    }

    // One start of the app: the handler on the start scene's ad object, the flow run through.
    AdMobUMPHandler* startApp(bool testMode, bool waitForAnswer = true) {
        // Destroying the previous object makes a second call in one test act as a new start.
        // Consent state is reached through static calls and is not cleared here, so a test that
        // needs it gone has to reset it itself.
        if (layer) GameObject::destroyImmediate(layer);
        layer = h.make("AdManager");
        AdController* ac = layer->addComponent<AdController>();
        // Set before the handler is added and before a frame runs, so the handler cannot start on
        // the default mode.
        ac->IsAdMobTest = testMode;
        AdMobUMPHandler* handler = layer->addComponent<AdMobUMPHandler>();
        h.frames(3);
        // An empty outcome or "updated" means the flow is still under way, so the wait goes on
        // past both. Its result is ignored: a flow that never finishes shows up in the caller's
        // check of Outcome(). Passing false returns with the form still open, for a test that
        // answers it by hand.
        if (waitForAnswer)
            h.until([&] { return !handler->Outcome().empty() && handler->Outcome() != "updated"; },
                    3.0);
        return handler;
    }
};

TEST_F(Consent, NormalModeAsksOnceAndKeepsTheAnswerAcrossStarts) {
    ads.config().consent.answerPersonalised = false;
    EXPECT_EQ(startApp(false)->Outcome(), "done");
    EXPECT_EQ(h.log().count("consent: the form is showing"), 1);
    EXPECT_EQ(ConsentInformation::status(), net1::ConsentStatus::Obtained);
    EXPECT_EQ(ConsentInformation::personalisation(), AdPersonalisation::NonPersonalised);
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(h.dataDir()) / "consent.json"));
    // A later start, with what is held in memory gone: the file answers, no form.
    net1::detail::resetConsentMemory();
    EXPECT_EQ(startApp(false)->Outcome(), "done");
    // The log keeps counting across starts, so a count still at 1 means the second start showed no
    // form.
    EXPECT_EQ(h.log().count("consent: the form is showing"), 1);
    EXPECT_EQ(ConsentInformation::personalisation(), AdPersonalisation::NonPersonalised);
    // Network 1's requests carry it by themselves.
    net1::InterstitialAd::load("unit-1", net1::AdRequest{}, [](auto, auto) {});
    EXPECT_EQ(h.log().count("network 1: interstitial request for unit-1, non-personalised ads"), 1);
}

TEST_F(Consent, TestModeForgetsTheAnswerAndAsksAtEveryStartEvenOutsideTheArea) {
    ads.config().consent.inEea = false;
    for (int start = 1; start <= 2; ++start) {
        EXPECT_EQ(startApp(true)->Outcome(), "done");
        // The count is cumulative: 1 after the first start, 2 after the second. The second form
        // appears although the first start already got an answer.
        EXPECT_EQ(h.log().count("consent: the form is showing"), start);
    }
    // Outside test mode, outside the area, nothing is asked and ads are personalised.
    net1::ConsentInformation::reset();
    EXPECT_EQ(startApp(false)->Outcome(), "done");
    EXPECT_EQ(h.log().count("consent: the form is showing"), 2);
    EXPECT_EQ(ConsentInformation::status(), net1::ConsentStatus::NotRequired);
    EXPECT_TRUE(ConsentInformation::canRequestAds());
    EXPECT_EQ(ConsentInformation::personalisation(), AdPersonalisation::Personalised);
}

TEST_F(Consent, TheFormTakesThePlayersTapOnEitherChoiceAndHoldsThePointerWhileItShows) {
    // The preset answer is the opposite of the choice tapped below, so a non-personalised result
    // can only have come from the tap.
    ads.config().consent.answerPersonalised = true;
    GameObject* canvas = h.make("Canvas");
    canvas->addComponent<ui::Canvas>();
    GameObject* play = h.make("Play", canvas);
    play->addComponent<ui::RectTransform>()->sizeDelta = {300, 100};
    play->addComponent<ui::Image>();
    play->addComponent<ui::Button>();
    AdMobUMPHandler* handler = startApp(false, false);
    ASSERT_TRUE(ConsentForm::isShowing());
    // Nothing beneath the form can be pressed while it asks.
    EXPECT_FALSE(ui::click(*play));
    EXPECT_FALSE(ConsentInformation::canRequestAds());
    input::scripted()->tap(ConsentForm::buttonCentre(AdPersonalisation::NonPersonalised));
    h.frames(4);
    EXPECT_FALSE(ConsentForm::isShowing());
    EXPECT_EQ(handler->Outcome(), "done");
    EXPECT_EQ(ConsentInformation::personalisation(), AdPersonalisation::NonPersonalised);
    // The same click that was refused under the form now works, which shows that the form blocked
    // it and not a button that could not be pressed.
    EXPECT_TRUE(ui::click(*play));
}

TEST_F(Consent, AnUpdateOrFormErrorEndsTheFlowWithALineAndTheAdsGoOn) {
    struct Row {
        bool updateError, formError;
        const char* outcome;
        const char* line;
    } rows[] = {
        {true, false, "update failed", "consent: the information update failed"},
        {false, true, "form failed", "consent: the form failed"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.outcome);
        // Clears what the previous row left behind, so each row has to go through the update and
        // the form again.
        net1::ConsentInformation::reset();
        // Both switches are written on every pass, so the second row also turns off the update
        // error set by the first.
        ads.config().consent.updateError = r.updateError;
        ads.config().consent.formError = r.formError;
        EXPECT_EQ(startApp(false)->Outcome(), r.outcome);
        EXPECT_GE(h.log().count(r.line), 1);
        EXPECT_FALSE(ConsentForm::isShowing());
        // The load callback writes to this by reference, possibly frames later, so it has to
        // outlive the wait below. It turns true only for an ad that came without an error.
        bool filled = false;
        net1::InterstitialAd::load("unit-2", net1::AdRequest{},
                                   [&](auto ad, auto error) { filled = ad && !error; });
        EXPECT_TRUE(h.until([&] { return filled; }, 3.0));
    }
}

}  // namespace
