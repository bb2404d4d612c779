/*
 * Answers the popups that come up over the game by pressing their wired buttons, and keeps a
 * record of which opened and what they paid. Each step() deals with the first showing page in a
 * fixed order and returns true while one needs the caller to wait; answer() does the timing and
 * the choice between the plain and the video button. The page timer and the video flag are shared
 * by the pages, so they start over when another page takes their place. The record is filled
 * separately, by the Opened and Paid events, until take() hands it over.
 */
#include "app/AutoplayPopups.h"

#include "ads/AdPrefKeys.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/data/Registry.h"
#include "platform/input/Input.h"
#include "platform/prefs/Prefs.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventSystem.h"
#include "retention/CoinsAddedPopUp.h"
#include "retention/DailyGiftPage.h"
#include "retention/GiftBoxPopUp.h"
#include "retention/OfflineEarningsPage.h"
#include "retention/PopupEvents.h"
#include "retention/RatePage.h"
#include "retention/SharePage.h"
#include "retention/UpdatePopHandler.h"
#include "retention/WatchToUnlockPopUp.h"

namespace wf::app {

namespace {

// The active button under `root` wired to component.method.
ui::Button* wiredButton(GameObject& root, const char* component, const char* method) {
    // Inactive or disabled buttons are passed over, so a page may carry several buttons for one
    // method; the first usable one in child order wins.
    std::vector<ui::Button*> buttons;
    root.getComponentsInChildren(buttons);
    for (ui::Button* b : buttons) {
        if (!b->isActiveAndEnabled()) continue;
        for (const ui::ActionCall& c : b->onClickCalls)
            if (c.component == component && c.method == method) return b;
    }
    return nullptr;
}

// Clicks the page's button for `method`; a page without one is called directly (logged).
void press(Component& page, const char* component, const char* method) {
    ui::Button* b = wiredButton(page.gameObject(), component, method);
    // The direct call below also runs when a button was found but the click on it returned false,
    // so the method is asked for either way.
    if (b && input::clickObject(b->gameObject())) return;
    log::info(std::string("autoplay: no ") + component + "." + method +
              " button to click; calling it directly");
    registry::callMethod(page.gameObject(), component, method, "");
}

bool showing(const Component* page) {
    return page && page->gameObject().activeInHierarchy();
}

}  // namespace

AutoplayPopups::AutoplayPopups() {
    retention::PopupEvents::Opened.subscribe(this, [this](const char* name) {
        seen_.push_back({name, 0});
        log::info(std::string("autoplay: popup ") + name);
    });
    retention::PopupEvents::Paid.subscribe(this, [this](const char* name, int coins) {
        paidTotal_ += coins;
        // Searched newest first: when the same popup opened twice, the payment goes to its later
        // entry. If take() emptied the list between opening and payment, no entry matches and a
        // new one carries the coins.
        for (auto it = seen_.rbegin(); it != seen_.rend(); ++it)
            if (it->name == name) {
                it->coins += coins;
                return;
            }
        seen_.push_back({name, coins});
    });
}

// The handlers capture `this`, so they have to be gone before the object is.
AutoplayPopups::~AutoplayPopups() {
    retention::PopupEvents::Opened.unsubscribe(this);
    retention::PopupEvents::Paid.unsubscribe(this);
}

std::vector<PopupSeen> AutoplayPopups::take() {
    // The swap leaves seen_ empty, so each entry is handed out once. paidTotal_ is not reset and
    // keeps adding up.
    std::vector<PopupSeen> out;
    out.swap(seen_);
    return out;
}

void AutoplayPopups::noteAdOnScreen() {
    // Moves the deadline on with each call, so the wait for a reward runs from the last time an ad
    // was noted, not from the click.
    if (videoAsked_) videoDeadline_ = time::unscaledTime() + kVideoWait;
}

bool AutoplayPopups::step() {
    // The topmost first: the coins-added popup opens over the gift box.
    if (auto* p = CoinsAddedPopUp::instance; showing(p))
        return answer(*p, p->IsClaimed(), "CoinsAddedPopUp", "ClaimBtnClick", "Claim2XBtnClick");
    if (auto* p = DailyGiftPage::Instance; showing(p))
        return answer(*p, p->IsClaimed(), "DailyGiftPage", "ClaimBtnClick", "ClaimVideoBtnClick");
    if (auto* p = OfflineEarningsPage::Instance; showing(p))
        return answer(*p, p->IsClaimed(), "OfflineEarningsPage", "ClaimBtnClick",
                      "Claim_DoubleClick");
    if (auto* p = GiftBoxPopUp::instance; showing(p))
        return answer(*p, false, "GiftBoxPopUp", "NoThanksBtnClick", "ContinueBtnClick");
    if (auto* p = WatchToUnlockPopUp::instance; showing(p)) {
        // With the same method given for both choices, the plain/video alternation makes no
        // difference to what is pressed.
        if (p->IsShowUnlockedPop)  // the success panel: carry on
            return answer(*p, false, "WatchToUnlockPopUp", "ContinueBtnClick", "ContinueBtnClick");
        return answer(*p, false, "WatchToUnlockPopUp", "NoThanksBtnClick", "WatchToUnlockBtnClick");
    }
    // The prompts: a player closes them and plays on.
    if (auto* p = RatePage::instance; showing(p))
        return rating_ ? rate(*p) : answer(*p, false, "RatePage", "Close", "Close");
    // rating_ is set by pressRateButton, so a rate page that came up by itself is closed instead.
    // The flag lasts only until a step() gets here without the page showing.
    rating_ = false;
    if (auto* p = SharePage::instance; showing(p))
        return answer(*p, false, "SharePage", "Close", "Close");
    if (auto* p = UpdatePopHandler::Instance; showing(p))
        return answer(*p, false, "UpdatePopHandler", "Close", "Close");
    // Forgetting the page makes the same instance start with a fresh timer and no pending video
    // when it shows again.
    page_ = 0;
    return pressRateButton();
}

bool AutoplayPopups::pressRateButton() {
    if (rateTried_) return false;
    if (prefs::getString(ads::AdPrefKeys::IsRated, "false") == "true") {
        rateTried_ = true;
        return false;
    }
    // Searched for only until it has been pressed once, and again only once something was
    // enabled or disabled since.
    Engine* engine = Engine::instance();
    if (!engine) return false;
    if (engine->liveChanges() != rateSearchedAt_) {
        rateSearchedAt_ = engine->liveChanges();
        rateHandler_ = engine->findObjectOfType<RateBtnHandler>();
    }
    auto* handler = static_cast<RateBtnHandler*>(rateHandler_.get());
    auto* b = handler ? handler->gameObject().getComponent<ui::Button>() : nullptr;
    if (!b || !b->isActiveAndEnabled() || !b->interactable) return false;
    // Set before the click, so a click that fails is not tried again.
    rateTried_ = true;
    if (!input::clickObject(b->gameObject())) return false;
    log::info("autoplay: rate button pressed");
    rating_ = true;
    return true;
}

bool AutoplayPopups::rate(Component& page) {
    const double now = time::unscaledTime();
    if (page_ != page.instanceId()) {
        page_ = page.instanceId();
        pageSince_ = now;
    }
    // Once half a second has passed, each call presses again: a star until the thank-you button is
    // active, then that button, for as long as the page shows.
    if (now - pageSince_ < 0.5) return true;
    // A low star offers the thank-you, which rates the game without leaving it for the store.
    if (ui::Button* thanks = wiredButton(page.gameObject(), "RatePage", "ThankYouClick"))
        input::clickObject(thanks->gameObject());
    else
        press(page, "RatePage", "StarClick");
    return true;
}

bool AutoplayPopups::answer(Component& page, bool done, const char* component, const char* plain,
                            const char* video) {
    const double now = time::unscaledTime();
    // The unscaled clock keeps these waits running while game time stands still. Clearing
    // videoAsked_ stops a video asked for on the previous page from delaying this one.
    if (page_ != page.instanceId()) {
        page_ = page.instanceId();
        pageSince_ = now;
        videoAsked_ = false;
    }
    if (done) return true;  // the coins fly; it closes by itself
    if (now - pageSince_ < kButtonsGrown) return true;
    // videoAsked_ stays set after the deadline, so the plain button is pressed on each further
    // call until the page is claimed or gone.
    if (videoAsked_) {
        if (now < videoDeadline_) return true;
        log::info(std::string("autoplay: no video reward for ") + component + "; plain claim");
        press(page, component, plain);
        return true;
    }
    // One count serves all pages and moves on with each press made here: 4 gives plain, 5 gives
    // video. A page still up and unclaimed after its plain press therefore gets the video button
    // on the next call.
    if (turn_++ % 2 == 1) {
        videoAsked_ = true;
        videoDeadline_ = now + kVideoWait;
        press(page, component, video);
    } else {
        press(page, component, plain);
    }
    return true;
}

}  // namespace wf::app
