/*
 * Runs the follow-us panel: enabling it writes the coin labels and picks one button, and each
 * press hands the reward amount to AdManager and picks again. The choice rests on two things kept
 * in the preferences: a used flag per service, which this code just reads, and the rotation
 * position, which is written back at each step of the search. BtnType mirrors that position, so
 * the saved value and not the field decides where a new search starts.
 */
#include "ads/SocialBtnsController.h"

#include <string>

#include "ads/AdManager.h"
#include "ads/AdPrefKeys.h"
#include "platform/core/Log.h"
#include "platform/data/Registry.h"
#include "platform/prefs/Prefs.h"

namespace wf {

namespace {
// Numbers outside 0 to 2 fall through to the Instagram key, so a caller with an unchecked position
// must test the range first.
const char* usedKey(int service) {
    switch (service) {
        case SocialBtnsController::Facebook:
            return ads::AdPrefKeys::FacebookUsed;
        case SocialBtnsController::VideoChannel:
            return ads::AdPrefKeys::YoutubeUsed;
        case SocialBtnsController::Twitter:
            return ads::AdPrefKeys::TwitterUsed;
        default:
            return ads::AdPrefKeys::InstagramUsed;
    }
}
// The flag is stored as text and must be exactly "true"; a missing key reads as not used.
bool used(int service) {
    return prefs::getString(usedKey(service), "false") == "true";
}
}  // namespace

void SocialBtnsController::visitFields(wf::FieldVisitor& v) {
    v.field("FacebookBtn", FacebookBtn);
    v.field("YoutubeBtn", YoutubeBtn);
    v.field("TwitterBtn", TwitterBtn);
    v.field("InstagramBtn", InstagramBtn);
    v.field("FBCoinsTxt", FBCoinsTxt);
    v.field("YoutubeCoinsTxt", YoutubeCoinsTxt);
    v.field("TwitterCoinsTxt", TwitterCoinsTxt);
    v.field("InstagramCoinsTxt", InstagramCoinsTxt);
    v.field("FBRewardCoins", FBRewardCoins);
    v.field("YoutubeRewardCoins", YoutubeRewardCoins);
    v.field("TwitterRewardCoins", TwitterRewardCoins);
    v.field("InstagramRewardCoins", InstagramRewardCoins);
}

void SocialBtnsController::awake() {
    instance = this;
}

void SocialBtnsController::onDestroy() {
    if (instance == this) instance = nullptr;
}

void SocialBtnsController::onEnable() {
    writeLabels();
    BtnType = prefs::getInt(ads::AdPrefKeys::ScocialBtnType, 0);
    for (int s = 0; s < kServiceCount; ++s)
        if (buttonOf(s)) buttonOf(s)->setActive(false);
    ChooseButton();
}

void SocialBtnsController::Open() {
    // Enabling runs the opening; a panel already up runs it again.
    if (gameObject().activeSelf()) {
        onEnable();
        return;
    }
    gameObject().setActive(true);
}

void SocialBtnsController::Close() {
    gameObject().setActive(false);
}

void SocialBtnsController::writeLabels() {
    const std::pair<wf::Ref<wf::ui::Text>*, int> labels[] = {
        {&FBCoinsTxt, FBRewardCoins},
        {&YoutubeCoinsTxt, YoutubeRewardCoins},
        {&TwitterCoinsTxt, TwitterRewardCoins},
        {&InstagramCoinsTxt, InstagramRewardCoins}};
    for (auto& [label, coins] : labels)
        if (*label) (*label)->setText("+" + std::to_string(coins));
}

wf::Ref<wf::GameObject>& SocialBtnsController::buttonOf(int service) {
    switch (service) {
        case Facebook:
            return FacebookBtn;
        case VideoChannel:
            return YoutubeBtn;
        case Twitter:
            return TwitterBtn;
        default:
            return InstagramBtn;
    }
}

void SocialBtnsController::ChooseButton() {
    for (int s = 0; s < kServiceCount; ++s)
        if (buttonOf(s)) buttonOf(s)->setActive(false);
    IsFoundPossibility = false;
    bool allUsed = true;
    for (int s = 0; s < kServiceCount; ++s) allUsed = allUsed && used(s);
    // With every service used, the buttons stay hidden, IsFoundPossibility stays false and the
    // saved position is left alone.
    if (allUsed) return;
    BtnType = prefs::getInt(ads::AdPrefKeys::ScocialBtnType, 0);
    // At most one full turn (plus the wrap from a stored 4) finds the unused service.
    for (int tries = 0; tries <= kServiceCount + 1; ++tries) {
        // The range test has to come before used(), which would otherwise read position 4 as
        // Instagram.
        if (BtnType >= 0 && BtnType < kServiceCount && !used(BtnType)) {
            // An unassigned button still counts as the offer and uses up its turn, although
            // nothing is shown.
            if (buttonOf(BtnType)) buttonOf(BtnType)->setActive(true);
            IsFoundPossibility = true;
            // Saves the position after the service just offered, so the next search starts behind
            // it. After Instagram (3) this stores 4, which the next search wraps to 0.
            prefs::setInt(ads::AdPrefKeys::ScocialBtnType, BtnType + 1);
            return;
        }
        // Example: a stored 3 with only Twitter (2) unused runs through 3, 4, 0, 1, 2, which is
        // five of the six turns allowed.
        BtnType = (BtnType < 0 || BtnType >= kServiceCount) ? 0 : BtnType + 1;
        prefs::setInt(ads::AdPrefKeys::ScocialBtnType, BtnType);
    }
}

// Looks at the buttons rather than BtnType, which can name a service whose button is not assigned.
// The array must keep the order of Service, since its index is the result.
int SocialBtnsController::ShownService() const {
    const wf::Ref<wf::GameObject>* buttons[] = {&FacebookBtn, &YoutubeBtn, &TwitterBtn,
                                                &InstagramBtn};
    for (int s = 0; s < kServiceCount; ++s)
        if (*buttons[s] && (*buttons[s])->activeSelf()) return s;
    return -1;
}

void SocialBtnsController::FBLikeClicked() {
    // The reward call comes first, so a used flag set during it already counts in the choice
    // below. Without a manager the press merely moves the offer on.
    if (AdManager* m = AdManager::instance) m->FBLike(FBRewardCoins);
    ChooseButton();
}
void SocialBtnsController::YoutubeSubscribeClicked() {
    if (AdManager* m = AdManager::instance) m->YoutubeSubscribe(YoutubeRewardCoins);
    ChooseButton();
}
void SocialBtnsController::TwitterFollowClicked() {
    if (AdManager* m = AdManager::instance) m->TwitterFollow(TwitterRewardCoins);
    ChooseButton();
}
void SocialBtnsController::InstagramFollowClicked() {
    if (AdManager* m = AdManager::instance) m->InstagramFollow(InstagramRewardCoins);
    ChooseButton();
}

void SocialBtnsController::registerType() {
    registry::add<SocialBtnsController>();
    registry::addMethod<SocialBtnsController>("FBLikeClicked",
                                              &SocialBtnsController::FBLikeClicked);
    registry::addMethod<SocialBtnsController>("YoutubeSubscribeClicked",
                                              &SocialBtnsController::YoutubeSubscribeClicked);
    registry::addMethod<SocialBtnsController>("TwitterFollowClicked",
                                              &SocialBtnsController::TwitterFollowClicked);
    registry::addMethod<SocialBtnsController>("InstagramFollowClicked",
                                              &SocialBtnsController::InstagramFollowClicked);
    registry::addMethod<SocialBtnsController>("Close", &SocialBtnsController::Close);
}

}  // namespace wf
