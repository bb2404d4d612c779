// Rating, sharing, the update prompt and the notification schedule.
#include <string>
#include <vector>

#include "AdLayerFixture.h"
#include "ads/AdPrefKeys.h"
#include "ads/XMLReader.h"
#include "platform/net/HttpClient.h"
#include "platform/prefs/Prefs.h"
#include "platform/services/Host.h"
#include "platform/services/Notifications.h"
#include "platform/ui/Button.h"
#include "retention/NotificationHandler.h"
#include "retention/RatePage.h"
#include "retention/RetentionAdPort.h"
#include "retention/RetentionKeys.h"
#include "retention/SharePage.h"
#include "retention/UpdatePopHandler.h"

using namespace wf;
using namespace wf::test;
using retention::RetentionKeys;

namespace {

// Puts the rating page on top of the ad layer, with the retention port registered so that the ad
// manager can reach the pages.
struct Prompts : AdLayer {
    retention::RetentionAdPort pagesPort;
    // Declared after the port it points to, so the registration ends before the port is destroyed.
    Port<ads::RetentionPort>::Scoped pagesIn{&pagesPort};
    RatePage* rate = nullptr;
    int rated = 0;

    Prompts() {
        services::host::reset();
        GameObject* r = h.make("Rate");
        rate = r->addComponent<RatePage>();
        for (int i = 0; i < 5; ++i) rate->FillStars.push_back(h.make("Fill", r));
        rate->RateBtn = h.make("RateBtn", r);
        rate->ThankYouBtn = h.make("ThankYouBtn", r);
        // The event is static and outlives the fixture, and the callback holds this, so the
        // destructor has to unsubscribe.
        RatePage::RateSuccessCallBack.subscribe(this, [this] { ++rated; });
    }
    ~Prompts() override { RatePage::RateSuccessCallBack.unsubscribe(this); }
    // Reads the fill objects in list order, so index 0 is the first star.
    std::vector<bool> stars() const {
        std::vector<bool> on;
        for (auto& s : rate->FillStars) on.push_back(s->activeSelf());
        return on;
    }
};

}  // namespace

TEST_F(Prompts, StarsFillUpAndOfferTheStoreFromFour) {
    startLayer();
    rate->Open();
    EXPECT_EQ(stars(), std::vector<bool>(5, false));
    rate->StarClick(5);
    EXPECT_TRUE(rate->RateBtn->activeSelf());
    // The buttons follow the latest click even though the stars do not go back: 2 swaps the store
    // button for the thank-you button while all five stay lit.
    rate->StarClick(2);  // stars already filled stay
    EXPECT_EQ(stars(), std::vector<bool>(5, true));
    EXPECT_TRUE(rate->ThankYouBtn->activeSelf());
    EXPECT_FALSE(rate->RateBtn->activeSelf());
    // Four is the lowest count that offers the store, and the 3 that follows is the highest that
    // does not.
    rate->StarClick(4);
    EXPECT_TRUE(rate->RateBtn->activeSelf());
    rate->StarClick(3);
    EXPECT_TRUE(rate->ThankYouBtn->activeSelf());
}

TEST_F(Prompts, BothButtonsMarkTheGameRatedAndTheRateButtonGoesQuiet) {
    startLayer();
    GameObject* b = h.make("RateUs");
    auto* button = b->addComponent<ui::Button>();
    // The handler sits on the same object as the button it switches off.
    b->addComponent<RateBtnHandler>();
    h.frames(1);
    EXPECT_TRUE(button->interactable);

    rate->Open();
    rate->ThankYouClick();
    EXPECT_EQ(prefs::getString(ads::AdPrefKeys::IsRated), "true");
    EXPECT_EQ(rated, 1);
    EXPECT_FALSE(button->interactable);
    EXPECT_FALSE(rate->gameObject().activeSelf());

    // Clears the mark left by the thank-you path; otherwise the check after RateClick would pass
    // without RateClick storing anything.
    prefs::deleteKey(ads::AdPrefKeys::IsRated);
    rate->Open();
    rate->RateClick();
    EXPECT_EQ(prefs::getString(ads::AdPrefKeys::IsRated), "true");
    EXPECT_EQ(rated, 2);
    // Stops the test here if no address was opened, since back() on an empty list is undefined.
    ASSERT_FALSE(services::host::openedUrls().empty());
    EXPECT_EQ(services::host::openedUrls().back(),
              "market://details?id=" + services::host::packageIdentifier());
    // The level rules no longer offer it: the share popup comes instead (not designed here).
    net::HttpClient http{h.engine()};
    // Reports a working network without depending on the machine, as the level popups are held
    // back when there is none.
    http.setInterfaceProbe([] { return true; });
    h.make("Share")->addComponent<SharePage>();
    // Level 2 is in both lists, so the stored rating is what decides between the two popups.
    cfg().RatingPopInLevels = {2};
    cfg().SharingPopInLevels = {2};
    am->RunActions(AdManager::PageType::LCPage, 2, 0);
    EXPECT_FALSE(rate->gameObject().activeSelf());
    EXPECT_TRUE(h.log().containsError("Sharepopup activated from xml but not designed"));
}

TEST_F(Prompts, ShareOpensOnlyWhenDesignedAndSharesTheStoreLink) {
    startLayer();
    GameObject* s = h.make("Share");
    auto* share = s->addComponent<SharePage>();
    share->Open();
    EXPECT_FALSE(s->activeSelf());
    EXPECT_TRUE(h.log().containsError("Sharepopup activated from xml but not designed"));
    // The same Open call now succeeds, which shows that the design setting is read at each opening
    // and not once at creation.
    cfg().SharePopDesign = 1;
    share->Open();
    EXPECT_TRUE(s->activeSelf());
    share->ShareClick();
    EXPECT_FALSE(s->activeSelf());
    // The mark is stored on the click itself; nothing waits for an answer from the share target.
    EXPECT_EQ(prefs::getString(RetentionKeys::IsFBShared), "true");
    const std::string link =
        "https://play.google.com/store/apps/details?id=" + services::host::packageIdentifier();
    EXPECT_EQ(NativeShareHandler::appUrl, link);
    EXPECT_TRUE(h.log().containsInfo("All New Exciting Game")) << "headless: logged";
}

TEST_F(Prompts, UpdatePromptOpensOnThePublishedVersionAndStaysForTheStore) {
    startLayer();
    GameObject* u = h.make("Update");
    // The prompt hides its own object when it is added, and it must still hear the event while
    // inactive.
    u->addComponent<UpdatePopHandler>();
    EXPECT_FALSE(u->activeSelf());
    XMLReader::UpdateAvailable.raise();
    EXPECT_TRUE(u->activeSelf());
    UpdatePopHandler::Instance->UpdateClick();
    // Going to the store does not dismiss the prompt, so a player who comes back without updating
    // still finds it.
    EXPECT_TRUE(u->activeSelf());
    EXPECT_EQ(services::host::openedUrls().back(), RatePage::StoreLink());
}

TEST_F(Prompts, NotificationScheduleIsBuiltFromTheStoredEntryAtEveryStart) {
    namespace notes = services::notifications;
    // A start: the handler schedules when it is created.
    auto start = [&] {
        GameObject* o = h.make("Notes");
        // Kept inactive until the texts are set, because activation runs the creation steps that
        // build the schedule.
        o->setActive(false);
        auto* n = o->addComponent<NotificationHandler>();
        n->Allnotificaiontexts = {"one", "two", "three"};
        o->setActive(true);
        // Removing the handler lets the next call act as a new start. The schedule is read
        // afterwards, so it must outlive the handler.
        GameObject::destroyImmediate(o);
        return notes::schedule();
    };
    auto texts = [](const std::vector<notes::Notification>& list) {
        std::vector<std::string> t;
        for (auto& n : list) t.push_back(n.text);
        return t;
    };
    std::vector<notes::Notification> list = start();
    // With no stored entry the list starts at the first text, and each text gains a leading space
    // when it is built.
    ASSERT_EQ(texts(list), (std::vector<std::string>{" one", " two", " three"}));
    EXPECT_EQ(list[0].title, services::host::productName());
    EXPECT_EQ(list[1].dueUnixSeconds - list[0].dueUnixSeconds, 24 * 3600);

    // Entry 2 is the third text, so the two before it are skipped and one notification remains.
    prefs::setInt(RetentionKeys::Notificationtimerindex, 2);
    EXPECT_EQ(texts(start()), std::vector<std::string>{" three"}) << "cleared and built anew";
    prefs::setInt(RetentionKeys::Notificationtimerindex, 20);
    EXPECT_TRUE(start().empty()) << "an entry past the lists schedules nothing";
    // The stop flag overrides the stored 20: the entry goes back to 0 and the full list of three
    // is scheduled again.
    prefs::setInt(RetentionKeys::Stopnotification, 1);
    EXPECT_EQ(start().size(), 3u);
    EXPECT_EQ(prefs::getInt(RetentionKeys::Notificationtimerindex), 0);
    EXPECT_NE(notes::describe(notes::schedule()).find(": two"), std::string::npos);
}
