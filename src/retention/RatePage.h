// The rating popup: five stars; four or five offer the store page, fewer a thank-you. Either
// button marks the game as rated ("IsRated"), so the level rules stop offering the popup, and
// raises RateSuccessCallBack. Published as RatePage::instance; hidden until opened.
#pragma once

#include <vector>

#include "platform/core/Event.h"
#include "platform/core/Object.h"
#include "platform/ui/Text.h"

namespace wf {

class RatePage : public wf::Component {
    WF_COMPONENT(RatePage)
public:
    static inline RatePage* instance = nullptr;
    wf::Ref<wf::GameObject> PopUp;
    std::vector<wf::Ref<wf::GameObject>> FillStars;
    wf::Ref<wf::GameObject> RateBtn;
    wf::Ref<wf::GameObject> ThankYouBtn;
    wf::Ref<wf::ui::Text> Desc;
    // Raised after the player rated (either button).
    static inline wf::Event<> RateSuccessCallBack;

    void visitFields(wf::FieldVisitor& v) override;
    void awake() override;
    void onDestroy() override;
    // The back key closes the open popup before any screen below hears it.
    void onEnable() override;
    void onDisable() override;

    void Open();
    // Stars 1..n fill (stars already filled stay); 4 and up offer the store page.
    void StarClick(int StarCount);
    void RateClick();
    void ThankYouClick();
    void Close();

    // The store page of this app ("market://details?id=" + package identifier).
    static std::string StoreLink();

private:
    void Rated();
};

// On a button: opens the rating popup through the ad manager until the game is rated, then
// stays non-interactable.
class RateBtnHandler : public wf::Component {
    WF_COMPONENT(RateBtnHandler)
public:
    void onEnable() override;
    void onDisable() override;
    void start() override;
    void Click();
};

}  // namespace wf
