// The daily gift and offline earnings over the real ad manager: its menu rule asks the date
// controller, opens at most one page, and the pages pay through the purse once per opening.
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "AdLayerFixture.h"
#include "ads/AdPrefKeys.h"
#include "ads/CoinPort.h"
#include "platform/core/Port.h"
#include "platform/input/Input.h"
#include "platform/net/HttpClient.h"
#include "platform/prefs/Prefs.h"
#include "platform/ui/Text.h"
#include "retention/CoinsAddedPopUp.h"
#include "retention/DailyGiftPage.h"
#include "retention/DateController.h"
#include "retention/GiftBoxPopUp.h"
#include "retention/OfflineEarningsPage.h"
#include "retention/PopupEvents.h"
#include "retention/RetentionAdPort.h"
#include "retention/RetentionKeys.h"
#include "retention/TickStamp.h"
#include "retention/WatchToUnlockPopUp.h"

using namespace wf;
using namespace wf::test;
using retention::RetentionKeys;
namespace tickstamp = retention::tickstamp;
namespace wallclock = retention::wallclock;

namespace {

// Stands in for the game's wallet. Counting the calls apart from the sum tells one payment of 2000
// from two of 1000.
struct Purse : ads::CoinPort {
    int paid = 0;
    int credits = 0;
    void addCoins(int coins) override {
        paid += coins;
        ++credits;
    }
};

constexpr int64_t kHour = tickstamp::kTicksPerHour;
constexpr int64_t kStart = 639028224000000000;  // 2026-01-01 00:00 UTC

// Builds the daily gift and offline pages under one root, beside the date controller that measures
// the time away. The clock is frozen, so time moves for the pages when a test calls at(), while
// h.seconds() runs frames for animations and videos.
struct Retention : AdLayer {
    Purse purse;
    // The purse is declared before its registration, so it is still alive when the registration is
    // undone.
    Port<ads::CoinPort>::Scoped purseIn{&purse};
    retention::RetentionAdPort pagesPort;
    Port<ads::RetentionPort>::Scoped pagesIn{&pagesPort};
    GameObject* pages = nullptr;
    DateController* dates = nullptr;
    DailyGiftPage* gift = nullptr;
    OfflineEarningsPage* offline = nullptr;
    std::vector<std::string> opened;

    Retention() {
        // Frozen before any page exists, so nothing created below can read the real time.
        wallclock::freeze(kStart);
        pages = h.make("Retention");
        dates = pages->addComponent<DateController>();
        GameObject* g = h.make("DailyGift", pages);
        gift = g->addComponent<DailyGiftPage>();
        gift->RewardValueTxt = h.make("Value", g)->addComponent<ui::Text>();
        gift->CoinEffect = h.make("Coins", g);
        GameObject* o = h.make("Offline", pages);
        offline = o->addComponent<OfflineEarningsPage>();
        offline->CoinsTxt = h.make("Value", o)->addComponent<ui::Text>();
        // Records the page names in opening order. An empty list therefore means that no page
        // announced itself, which is stricter than looking at one page's active state.
        retention::PopupEvents::Opened.subscribe(this,
                                                 [this](const char* n) { opened.push_back(n); });
    }
    ~Retention() override {
        retention::PopupEvents::Opened.unsubscribe(this);
        // The frozen clock is global state and would carry over into later tests, so real time is
        // restored here.
        wallclock::freeze(std::nullopt);
    }
    void start() {
        startLayer();
        // The designs are switched on after the layer has started; without them the menu rule has
        // no page to offer.
        cfg().DailyGiftsPopDesign = 1;
        cfg().OfflineEarningsPopDesign = 1;
    }
    // The argument is an offset in ticks, whatever its name suggests: at(2 * kHour) means two
    // hours after kStart.
    void at(int64_t hoursAfterStartTicks) { wallclock::freeze(kStart + hoursAfterStartTicks); }
    // The player arrives at the main menu.
    void menu() { am->RunActions(AdManager::PageType::Menu, 1, 0); }
    size_t errorLines() {
        size_t n = 0;
        for (auto& l : h.log().lines()) n += l.level == log::Level::Error;
        return n;
    }
    // Shows a rewarded video for `ask` (a page's video button) and closes it, watched to the
    // end or not; its answer reaches the page on the next frame.
    void watchVideo(const std::function<void()>& ask, bool toEnd) {
        // The video is requested and given 1.2 s to arrive before the page asks for it, so the
        // page's button finds one ready to show.
        am->RequestRewardVideo();
        h.seconds(1.2);
        ask();
        h.frames(1);
        // A failed ASSERT leaves this helper but not the calling test, so later failures there may
        // be consequences of this one.
        ASSERT_TRUE(ads->openAd().open);
        ads->closeOpenAd(toEnd);
        h.frames(1);
    }
    // Takes a UTC moment and stores it in the same local encoding that the pages write, so the
    // date controller reads it as its own.
    void storeStamp(const char* key, int64_t utc) {
        prefs::setString(key, tickstamp::format(tickstamp::encodeLocal(utc)));
    }
};

}  // namespace

TEST_F(Retention, FirstLaunchWritesBothMomentsAndOpensNeitherPage) {
    start();
    // Without a stored moment, the first launch must not count as a long absence, so both moments
    // start at now and the menu finds zero hours away.
    EXPECT_EQ(prefs::getString(RetentionKeys::OfflineEarningsLastTime),
              tickstamp::format(tickstamp::encodeLocal(kStart)));
    EXPECT_EQ(prefs::getString(RetentionKeys::DailyGiftLastTime),
              prefs::getString(RetentionKeys::OfflineEarningsLastTime));
    menu();
    EXPECT_TRUE(opened.empty());
    EXPECT_FALSE(gift->gameObject().activeSelf());
}

TEST_F(Retention, MenuOpensTheDailyGiftFromTwentyFourHoursAndOfflineEarningsByWholeHours) {
    start();
    struct Case {
        double giftHours, offlineHours;
        const char* page;  // null: none
        // The coins shown: a fixed 1000 for the daily gift, or 200 for each whole hour offline.
        // For instance 4.99 hours count as 4 and give 800, while 80 hours are held to 5 and give
        // 1000.
        int offered;
    } cases[] = {
        {23.99, 0.99, nullptr, 0},
        {24.0, 0.5, "DailyGiftPage", 1000},
        {30, 30, "DailyGiftPage", 1000},  // both qualify: only the daily gift
        {10, 1.0, "OfflineEarningsPage", 200},
        {10, 4.99, "OfflineEarningsPage", 800},
        {10, 5.0, "OfflineEarningsPage", 1000},
        {10, 80, "OfflineEarningsPage", 1000},
    };
    // Each case writes both stamps anew relative to kStart, so the renewal made by the case before
    // has no effect on it.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.giftHours) + " / " + std::to_string(c.offlineHours));
        opened.clear();
        at(0);
        storeStamp(RetentionKeys::DailyGiftLastTime,
                   kStart - static_cast<int64_t>(c.giftHours * kHour));
        storeStamp(RetentionKeys::OfflineEarningsLastTime,
                   kStart - static_cast<int64_t>(c.offlineHours * kHour));
        menu();
        if (!c.page) {
            EXPECT_TRUE(opened.empty());
            continue;
        }
        ASSERT_EQ(opened, std::vector<std::string>{c.page});
        const bool daily = std::string(c.page) == "DailyGiftPage";
        EXPECT_EQ(daily ? gift->CoinsCount : offline->offlineEarningcount, c.offered);
        EXPECT_EQ((daily ? gift->RewardValueTxt : offline->CoinsTxt)->text,
                  std::to_string(c.offered));
        // Opening renews only its own moment.
        const char* renewed =
            daily ? RetentionKeys::DailyGiftLastTime : RetentionKeys::OfflineEarningsLastTime;
        EXPECT_EQ(prefs::getString(renewed), tickstamp::format(tickstamp::encodeLocal(kStart)));
        // Both pages are closed whichever one opened, so that the next case starts with none
        // showing.
        gift->Close();
        offline->Close();
    }
    // After the daily gift, the offline page comes at the next arrival from its own moment.
    at(0);
    storeStamp(RetentionKeys::DailyGiftLastTime, kStart - 25 * kHour);
    storeStamp(RetentionKeys::OfflineEarningsLastTime, kStart - 3 * kHour);
    opened.clear();
    menu();
    // Half an hour later the gift is 0.5 hours old and stays shut, while the untouched offline
    // moment is 3.5 hours old. Three whole hours at 200 give the 600 below.
    at(kHour / 2);
    menu();
    EXPECT_EQ(opened, (std::vector<std::string>{"DailyGiftPage", "OfflineEarningsPage"}));
    EXPECT_EQ(offline->offlineEarningcount, 600);
}

TEST_F(Retention, ClockSetBackAndUnreadableStampsGiveNoTimeAway) {
    start();
    // A moment in the future would give a negative span; it is reported as zero, so moving the
    // clock cannot earn anything.
    storeStamp(RetentionKeys::DailyGiftLastTime, kStart + 48 * kHour);  // the clock went back
    EXPECT_EQ(dates->GetTimeSpanDifference_DailyGift().Ticks, 0);

    prefs::setString(RetentionKeys::OfflineEarningsLastTime, "yesterday");
    // Taken before the bad read, so that errors logged during start-up do not count against it.
    const size_t errors = errorLines();
    EXPECT_EQ(dates->GetTimeSpanDifference_OfflineEarnings().Ticks, 0);
    EXPECT_EQ(h.log().count("not a tick stamp"), 1u);
    EXPECT_EQ(errorLines(), errors + 1);
    // Written anew: the next offline period counts from the failed read, with no more errors.
    at(2 * kHour);
    EXPECT_DOUBLE_EQ(dates->GetTimeSpanDifference_OfflineEarnings().TotalHours(), 2.0);
    EXPECT_EQ(h.log().count("not a tick stamp"), 1u);
    // The gift's stamp is still 46 hours ahead of the clock and counts as zero, which leaves the
    // offline page as the one that qualifies.
    menu();
    EXPECT_EQ(opened, std::vector<std::string>{"OfflineEarningsPage"});
}

TEST_F(Retention, DailyGiftClaimsPayOnceAndTheVideoDoublesOnlyWhenRewarded) {
    start();
    struct Case {
        const char* name;
        int videoAnswer;  // -1: plain claim; 0 refused; 1 granted
        // A refused video still pays the plain 1000 here, because choosing the video does not
        // forfeit the gift.
        int paid;
    } cases[] = {{"plain", -1, 1000}, {"video granted", 1, 2000}, {"video refused", 0, 1000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Resets the totals in place; the registered port keeps pointing at the same object.
        purse = {};
        gift->Open();
        if (c.videoAnswer < 0) {
            gift->ClaimBtnClick();
        } else {
            watchVideo([&] { gift->ClaimVideoBtnClick(); }, c.videoAnswer == 1);
        }
        // The page is still open during the coin animation, so the button can be pressed again.
        // The credit count of 1 shows that this press is ignored.
        gift->ClaimBtnClick();  // pressed again while the coins fly
        EXPECT_EQ(purse.paid, c.paid);
        EXPECT_EQ(purse.credits, 1);
        EXPECT_EQ(toast->LastToast(), std::to_string(c.paid) + " coins added successfully");
        EXPECT_TRUE(gift->CoinEffect->activeSelf());
        // Brackets the closing time: still open after 1.4 s, closed by 1.6 s.
        h.seconds(1.4);
        EXPECT_TRUE(gift->gameObject().activeSelf());
        h.seconds(0.2);
        EXPECT_FALSE(gift->gameObject().activeSelf());
    }
}

TEST_F(Retention, AVideoAnswerAfterThePlainClaimPaysNothing) {
    start();
    am->RewardToWatchAnotherVideo = 50;  // added to every credited and shown figure
    // 3.7 hours count as 3, so 600 coins plus the extra 50 give the 650 expected below.
    offline->Open(3.7);
    offline->Claim_DoubleClick();
    // The plain claim settles the opening while the video request is still waiting, so the granted
    // answer that follows finds nothing left to pay.
    offline->ClaimBtnClick();
    am->VideoWatchedSuccessfully(true);
    EXPECT_EQ(purse.paid, 650);
    EXPECT_EQ(toast->LastToast(), "650 coins added successfully");
    // A video with no answer yet leaves the page open for a plain claim.
    offline->Open(1);
    offline->Claim_DoubleClick();
    EXPECT_TRUE(offline->gameObject().activeSelf());
    offline->ClaimBtnClick();
    EXPECT_EQ(purse.paid, 650 + 250);
}

TEST(OfflineEarnings, WholeHoursUpToFive) {
    struct {
        double hours;
        // The far ends matter as much as the steps: 1e12 hours is more than a 32-bit int can hold,
        // so the limit of five has to apply before the conversion, and a negative span must not
        // take coins away.
        int coins;
    } cases[] = {{0, 0}, {0.99, 0}, {1.0, 200}, {4.99, 800}, {5.0, 1000}, {1e12, 1000}, {-3, 0}};
    for (auto c : cases)
        EXPECT_EQ(OfflineEarningsPage::EarningsFor(c.hours, 200), c.coins) << c.hours;
    // NaN compares false with every bound, so a plain range check can let it through to an integer
    // conversion with no defined result.
    EXPECT_EQ(OfflineEarningsPage::EarningsFor(std::nan(""), 200), 0);
}

namespace {

// Adds the coins-added, gift box and watch-to-unlock pages to the same root, so their payments
// reach the same purse.
struct Popups : Retention {
    CoinsAddedPopUp* added = nullptr;
    GiftBoxPopUp* box = nullptr;
    WatchToUnlockPopUp* unlock = nullptr;
    net::HttpClient http{h.engine()};  // reachable: the level popups need the network

    Popups() {
        http.setInterfaceProbe([] { return true; });
        GameObject* a = h.make("CoinsAdded", pages);
        added = a->addComponent<CoinsAddedPopUp>();
        added->Desc = h.make("Desc", a)->addComponent<ui::Text>();
        added->RewardDesc = h.make("Value", a)->addComponent<ui::Text>();
        box = h.make("GiftBox", pages)->addComponent<GiftBoxPopUp>();
        GameObject* w = h.make("WatchToUnlock", pages);
        unlock = w->addComponent<WatchToUnlockPopUp>();
        unlock->WatchTounlockPop = h.make("Offer", w);
        unlock->CongratulationsPop = h.make("Done", w);
        for (int i = 0; i < 3; ++i) unlock->AllUpgrades.push_back(h.make("Item", w));
        // Item ids by position: entry 0 of AllUpgrades grants id 7, entry 1 id 8 and entry 2 id 9.
        // The two lists have to stay in step.
        unlock->UnlockUpgradeIndexs = {7, 8, 9};
    }
};

}  // namespace

TEST_F(Popups, CoinsAddedWordsTheReasonAndDoublesOnlyWithAGrantedVideo) {
    start();
    added->Desc->setText("Welcome!");
    // Open leaves the description alone for this reason and replaces it for the other two tried
    // below.
    added->Open(250, AdManager::RewardDescType::WelcomeGift);
    EXPECT_EQ(added->Desc->text, "Welcome!");  // the welcome gift keeps the authored line
    added->Open(250, AdManager::RewardDescType::Gift);
    EXPECT_EQ(added->Desc->text, "Claim your gift.");
    EXPECT_EQ(added->RewardDesc->text, "250");
    added->ClaimBtnClick();
    EXPECT_EQ(purse.paid, 250);
    // The plain claim closes this popup at once, with no frame in between, unlike the daily gift,
    // which waits for its coins.
    EXPECT_FALSE(added->gameObject().activeSelf());

    purse = {};
    added->Open(250, AdManager::RewardDescType::Sharing);
    EXPECT_EQ(added->Desc->text, "Thank you for Sharing!");
    watchVideo([&] { added->Claim2XBtnClick(); }, false);
    // Unlike the daily gift, a refused video pays nothing here, and the player may try again or
    // take the plain claim.
    EXPECT_EQ(purse.paid, 0);
    EXPECT_TRUE(added->gameObject().activeSelf()) << "a refused video leaves the offer open";
    watchVideo([&] { added->Claim2XBtnClick(); }, true);
    EXPECT_EQ(purse.paid, 500);
    EXPECT_EQ(toast->LastToast(), "500 coins added successfully");
    h.seconds(0.6);
    EXPECT_FALSE(added->gameObject().activeSelf());
}

TEST_F(Popups, GiftBoxGivesAnAmountFromThePool) {
    start();
    cfg().GiftBoxCoinsList = {300, 700};
    // With this design on, the box passes its amount to the coins-added popup, so the purse stays
    // untouched until that popup is claimed.
    cfg().CoinsAddedPopDesign = 1;
    box->Open();
    watchVideo([&] { box->ContinueBtnClick(); }, true);
    EXPECT_FALSE(box->gameObject().activeSelf());
    ASSERT_TRUE(added->gameObject().activeSelf()) << "collected in the coins-added popup";
    // The pick may be either entry, so the test accepts both and compares the payment with the
    // amount actually shown.
    EXPECT_TRUE(added->gotCoins == 300 || added->gotCoins == 700) << added->gotCoins;
    EXPECT_EQ(purse.paid, 0);
    added->ClaimBtnClick();
    EXPECT_EQ(purse.paid, added->gotCoins);

    // Without the coins-added popup the amount is credited at once; an empty pool gives nothing.
    purse = {};
    cfg().CoinsAddedPopDesign = 0;
    cfg().GiftBoxCoinsList = {450};
    box->Open();
    watchVideo([&] { box->ContinueBtnClick(); }, true);
    EXPECT_EQ(purse.paid, 450);
    // The total stays at 450 because an empty pool has nothing to pick, yet the box still closes
    // after the video and does not trap the player.
    cfg().GiftBoxCoinsList.clear();
    box->Open();
    watchVideo([&] { box->ContinueBtnClick(); }, true);
    EXPECT_EQ(purse.paid, 450);
    EXPECT_FALSE(box->gameObject().activeSelf());
}

TEST_F(Popups, WatchToUnlockStartsOverFromADamagedStoredPosition) {
    start();
    // With three items, the valid positions are 0 to 2. The largest int would overflow if one were
    // added to it, 3 is the first position past the end, and -7 lies before the start.
    for (int stored : {std::numeric_limits<int>::max(), 3, -7}) {
        SCOPED_TRACE(stored);
        prefs::setInt(RetentionKeys::CurrentUpgradeIndex, stored);
        EXPECT_EQ(unlock->GetLockedUpgradeIndex(), 0);
        // The repaired position is stored as well as returned, so the damage does not come back at
        // the next read.
        EXPECT_EQ(prefs::getInt(RetentionKeys::CurrentUpgradeIndex), 0);
    }
}

TEST_F(Popups, WatchToUnlockOffersTheNextLockedItemAndGrantsItOnce) {
    start();
    // The search goes on from the position after the stored one: 2 is already owned, so it wraps
    // round to 0, which is offered and stored.
    prefs::setInt(RetentionKeys::CurrentUpgradeIndex, 1);
    prefs::setInt(ads::AdPrefKeys::sportbike(9), 1);  // position 2 already won
    cfg().WatchToUnlockPopDesign = 1;
    cfg().WatchToUnlockPopList_LC = {3};
    cfg().WatchToUnlockPopList_LF = {3};
    am->RunActions(AdManager::PageType::LCPage, 3, 0);
    ASSERT_EQ(opened, std::vector<std::string>{"WatchToUnlockPopUp"});
    EXPECT_EQ(unlock->SelectedUpgradeIndex, 0);
    EXPECT_EQ(prefs::getInt(RetentionKeys::CurrentUpgradeIndex), 0);
    EXPECT_TRUE(unlock->WatchTounlockPop->activeSelf());
    EXPECT_TRUE(unlock->AllUpgrades[0]->activeSelf());
    // One item is shown at a time, since the preview should match the item on offer.
    EXPECT_FALSE(unlock->AllUpgrades[1]->activeSelf());

    watchVideo([&] { unlock->WatchToUnlockBtnClick(); }, true);
    // Position 0 maps to id 7, so that one is granted; id 8, where the stored position stood
    // before, stays locked.
    EXPECT_EQ(prefs::getInt(ads::AdPrefKeys::sportbike(7)), 1);
    EXPECT_EQ(prefs::getInt(ads::AdPrefKeys::sportbike(8)), 0);
    EXPECT_EQ(prefs::getInt(ads::AdPrefKeys::UpgradeSingleItemWatch), 1);
    EXPECT_TRUE(unlock->CongratulationsPop->activeSelf());
    EXPECT_FALSE(unlock->WatchTounlockPop->activeSelf());
    unlock->ContinueBtnClick();

    // The level rules never offer it again.
    opened.clear();
    // Level 3 is listed for both page types, so the silence comes from the finished unlock and not
    // from the level settings.
    am->RunActions(AdManager::PageType::LCPage, 3, 0);
    am->RunActions(AdManager::PageType::LFPage, 3, 0);
    EXPECT_TRUE(opened.empty());
    // Everything won (or nothing listed): the offer stays closed.
    unlock->IsShowUnlockedPop = false;
    unlock->UnlockUpgradeIndexs.clear();
    unlock->Open();
    EXPECT_FALSE(unlock->gameObject().activeSelf());
}

// Escape (or the pad's B) over a popup answers the popup, never the screen below it: pages with
// a dismissing button close, pages that only offer claims pay the plain claim.
TEST_F(Popups, TheBackKeyAnswersTheOpenPopupAsItsDismissingButton) {
    start();
    // Places the stored position just before the first item, so the unlock page has something to
    // offer when it is opened.
    prefs::setInt(RetentionKeys::CurrentUpgradeIndex, -1);
    struct Case {
        const char* name;
        std::function<void()> open;
        GameObject* page;
        int paid;
    } cases[] = {
        {"daily gift closes", [&] { gift->Open(); }, &gift->gameObject(), 0},
        {"offline earnings claim", [&] { offline->Open(2); }, &offline->gameObject(), 400},
        {"coins added claim", [&] { added->Open(250, AdManager::RewardDescType::Gift); },
         &added->gameObject(), 250},
        {"gift box declines", [&] { box->Open(); }, &box->gameObject(), 0},
        {"watch to unlock declines", [&] { unlock->Open(); }, &unlock->gameObject(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The totals start from zero for each page, so a payment made by one case cannot hide a
        // missing one in the next.
        purse = {};
        c.open();
        ASSERT_TRUE(c.page->activeSelf());
        // True means that a popup took the key. The expected payment tells the two answers apart:
        // 0 for a page that was dismissed, the plain amount for one that was claimed, such as 2
        // hours at 200 for 400.
        EXPECT_TRUE(input::dispatchBack());
        h.seconds(1.6);  // a claim closes once its coins have flown
        EXPECT_FALSE(c.page->activeSelf());
        EXPECT_EQ(purse.paid, c.paid);
        EXPECT_FALSE(input::dispatchBack()) << "a closed popup keeps no hold on the back key";
    }
}
