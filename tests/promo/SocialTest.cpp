// The follow-us panel over its real template and the ad manager's social and brand pages: which
// service the panel offers, what a follow pays and when, and the store and privacy addresses of
// each brand.
#include "PromoFixture.h"
#include "ads/AdPrefKeys.h"
#include "ads/CoinPort.h"
#include "ads/SocialBtnsController.h"
#include "platform/input/Input.h"
#include "platform/prefs/Prefs.h"

namespace {

using namespace wf;
using Service = SocialBtnsController::Service;
using Publisher = AdManager::e_publisher;

// Stands in for the game's coins. It adds payments up instead of keeping the last one, so a reward
// of 150 paid twice would read 300.
struct Purse final : ads::CoinPort {
    int paid = 0;
    void addCoins(int coins) override { paid += coins; }
};

struct Social : wf::test::PromoWorld {
    SocialBtnsController* panel = nullptr;
    Purse purse;
    // Declared after `purse`, so it is destroyed first and does not outlive the object it points
    // to.
    Port<ads::CoinPort>::Scoped scopedPurse{&purse};

    Social() {
        GameObject* p = copy("UI/SocialBtns");
        // Hidden before a frame has run, so the first showing is the one a test asks for.
        p->setActive(false);
        panel = p->getComponent<SocialBtnsController>();
    }
    // The mark is the string "true", the same value the tests read back after a follow.
    void use(std::initializer_list<const char*> keys) {
        for (const char* k : keys) prefs::setString(k, "true");
    }
    // Hiding the panel first makes every call a fresh showing, even when the last one is still up.
    // One frame then runs before the result is read; -1 means no service is offered.
    int showPanel() {
        panel->gameObject().setActive(false);
        am->ShowSocialBtns();
        h.frames(1);
        return panel->ShownService();
    }
};

TEST_F(Social, WithFacebookAndTwitterUsedTheVideoChannelThenInstagramIsOffered) {
    start();
    use({ads::AdPrefKeys::FacebookUsed, ads::AdPrefKeys::TwitterUsed});
    prefs::setInt(ads::AdPrefKeys::ScocialBtnType, 0);
    // Facebook comes first from a saved 0 but is already used, so the choice passes on to the
    // video channel and 2 is saved.
    EXPECT_EQ(showPanel(), Service::VideoChannel);
    EXPECT_EQ(prefs::getInt(ads::AdPrefKeys::ScocialBtnType), 2);
    // A real press on the shown button.
    input::scripted()->tap(centreOf(*panel->YoutubeBtn));
    h.frames(3);
    EXPECT_EQ(prefs::getString(ads::AdPrefKeys::YoutubeUsed), "true");
    // The panel moves on without a new showing. Twitter would follow the video channel, but it is
    // used, so Instagram is next.
    EXPECT_EQ(panel->ShownService(), Service::Instagram);
}

TEST_F(Social, WithNothingUsedEachShowingOffersTheNextServiceAndAllUsedOffersNone) {
    start();
    prefs::setInt(ads::AdPrefKeys::ScocialBtnType, 0);
    // Five showings for four services: the last one proves that the order wraps round. Showing
    // alone moves it on, with no follow needed.
    const int expected[] = {Service::Facebook, Service::VideoChannel, Service::Twitter,
                            Service::Instagram, Service::Facebook};
    for (int want : expected) EXPECT_EQ(showPanel(), want);
    use({ads::AdPrefKeys::FacebookUsed, ads::AdPrefKeys::YoutubeUsed, ads::AdPrefKeys::TwitterUsed,
         ads::AdPrefKeys::InstagramUsed});
    EXPECT_EQ(showPanel(), -1);
    EXPECT_FALSE(panel->IsFoundPossibility);
    am->HideSocialBtns();
    EXPECT_FALSE(panel->gameObject().activeSelf());
}

TEST_F(Social, AFollowOpensThePageMarksItUsedAndPaysTwoSecondsLater) {
    start();
    am->Links.facebook = "https://www.facebook.com/pinefoldstudio";
    // The argument is the reward. The page opens and the mark is saved within the call, before
    // another frame; only the coins wait.
    am->FBLike(150);
    EXPECT_EQ(services::host::openedUrls(),
              std::vector<std::string>{"https://www.facebook.com/pinefoldstudio"});
    EXPECT_EQ(prefs::getString(ads::AdPrefKeys::FacebookUsed), "true");
    // 1.9 s and then 2.1 s in total bracket the two-second delay, with 0.1 s to spare on either
    // side.
    h.seconds(1.9);
    EXPECT_EQ(purse.paid, 0);
    h.seconds(0.2);
    EXPECT_EQ(purse.paid, 150);
    // No reward, no payment; a page the settings lack opens nothing but still counts as used.
    am->Links.twitter.clear();
    am->TwitterFollow(0);
    // Longer than the payment delay, so a late payment would still be caught.
    h.seconds(2.5);
    EXPECT_EQ(purse.paid, 150);
    EXPECT_EQ(prefs::getString(ads::AdPrefKeys::TwitterUsed), "true");
    EXPECT_EQ(services::host::openedUrls().size(), 1u);
}

TEST_F(Social, EachBrandOpensItsOwnStoreAndPrivacyPages) {
    start();
    AdManager::RemoteSettings remote;
    AdManager::BrandLinks links;
    links.storeHost = "https://play.google.com";
    // Larkpoint's host lacks the final slash the others have; the built address must hold exactly
    // one either way.
    const char* hosts[] = {"https://files.pinefold.example/", "https://cdn.larkpoint.example",
                           "https://static.marrowby.example/", "https://assets.tessaway.example/"};
    // The space and the `&` must come out as %20 and %26. A raw `&` would end the id at
    // "Marrowby".
    const char* ids[] = {"Pinefold Studio", "Larkpoint", "Marrowby&Co", "Tessaway"};
    // The brand's enum value is the index, so both arrays must follow the enum's order and have an
    // entry for each brand.
    for (int i = 0; i < AdManager::e_publisherCount; ++i) {
        remote.promotionHosts[i] = hosts[i];
        links.developerIds[i] = ids[i];
    }
    // Addresses are written out in full, so the joining and escaping are checked too. Tessaway's
    // policy page has a hyphen in its name, unlike the other three.
    struct Row {
        Publisher brand;
        const char* store;
        const char* privacy;
    } rows[] = {
        {Publisher::Pinefold, "https://play.google.com/store/apps/dev?id=Pinefold%20Studio",
         "https://files.pinefold.example/PrivacyPolicy.html"},
        {Publisher::Larkpoint, "https://play.google.com/store/apps/dev?id=Larkpoint",
         "https://cdn.larkpoint.example/PrivacyPolicy.html"},
        {Publisher::Marrowby, "https://play.google.com/store/apps/dev?id=Marrowby%26Co",
         "https://static.marrowby.example/PrivacyPolicy.html"},
        {Publisher::Tessaway, "https://play.google.com/store/apps/dev?id=Tessaway",
         "https://assets.tessaway.example/Privacy-Policy.html"},
    };
    am->Remote = remote;
    am->Links = links;
    for (const Row& r : rows) {
        SCOPED_TRACE(AdManager::PublisherName(r.brand));
        // Forgets the previous brand's pages, so the list below must hold just this brand's two,
        // store first.
        services::host::reset();
        am->m_publisher = r.brand;
        am->ShowMoreGames();
        am->PrivayPolicyClick();
        EXPECT_EQ(services::host::openedUrls(), (std::vector<std::string>{r.store, r.privacy}));
    }
    services::host::reset();
    // A value outside the enum must open nothing.
    am->m_publisher = static_cast<Publisher>(9);
    am->ShowMoreGames();
    am->PrivayPolicyClick();
    EXPECT_TRUE(services::host::openedUrls().empty());
}

TEST_F(Social, TheShippedSettingsGiveEveryBrandBothPages) {
    // These are the default settings files, not values made up here, so a brand whose address the
    // host would refuse fails this test.
    const auto links = AdManager::BrandLinks::load(AdManager::BrandLinks::defaultFile());
    const auto remote = AdManager::RemoteSettings::load(AdManager::RemoteSettings::defaultFile());
    for (int i = 0; i < AdManager::e_publisherCount; ++i) {
        const auto brand = static_cast<Publisher>(i);
        EXPECT_TRUE(services::host::isAllowedUrl(AdManager::MoreGamesUrl(links, brand)));
        EXPECT_TRUE(services::host::isAllowedUrl(AdManager::PrivacyPolicyUrl(remote, brand)));
    }
    for (const std::string* page :
         {&links.facebook, &links.youtube, &links.twitter, &links.instagram})
        EXPECT_TRUE(services::host::isAllowedUrl(*page)) << *page;
}

}  // namespace
