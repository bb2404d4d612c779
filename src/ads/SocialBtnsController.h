// The follow-us panel: one button at a time for a social service the player has not followed
// yet, with the coins it pays. The offer moves on to the next service at every showing and after
// every press, and the position is saved, so the offers go round across runs. With all four
// services used the panel shows no button. Published as SocialBtnsController::instance.
//
// By rule a stored position of 4 means "start again at the first service".
#pragma once

#include "ads/AdEnums.h"
#include "platform/core/Object.h"
#include "platform/ui/Text.h"

namespace wf {

class SocialBtnsController : public wf::Component {
    WF_COMPONENT(SocialBtnsController)
public:
    static inline SocialBtnsController* instance = nullptr;

    // Rotation positions, in the order the panel offers them.
    enum Service : int { Facebook = 0, VideoChannel = 1, Twitter = 2, Instagram = 3 };
    static constexpr int kServiceCount = 4;

    wf::Ref<wf::GameObject> FacebookBtn, YoutubeBtn, TwitterBtn, InstagramBtn;
    wf::Ref<wf::ui::Text> FBCoinsTxt, YoutubeCoinsTxt, TwitterCoinsTxt, InstagramCoinsTxt;
    int FBRewardCoins = 0;
    int YoutubeRewardCoins = 0;
    int TwitterRewardCoins = 0;
    int InstagramRewardCoins = 0;
    int BtnType = 0;
    bool IsFoundPossibility = false;

    void visitFields(wf::FieldVisitor& v) override;
    void awake() override;
    void onEnable() override;
    void onDestroy() override;

    // Shows the panel (and chooses its button).
    void Open();
    void Close();
    // The four buttons: the follow action with its reward, then the next offer.
    void FBLikeClicked();
    void YoutubeSubscribeClicked();
    void TwitterFollowClicked();
    void InstagramFollowClicked();

    // The service whose button shows, or -1 for none.
    int ShownService() const;

    static void registerType();

private:
    void ChooseButton();
    wf::Ref<wf::GameObject>& buttonOf(int service);
    void writeLabels();
};

}  // namespace wf
