// The menu ad: the studio's full-screen promotion picture over the main menu, at most once per
// run (the ad manager's menu rules decide when), with a close button that grows in late and a
// tap on the picture that opens its link. Published as MenuAdPage::instance; it also answers
// the ad layer's request to open the menu ad.
//
// The page covers the screen with an element that catches the pointer, so nothing under it can
// be pressed while it shows. Every way out hands the menu back to the ad manager's rules once.
#pragma once

#include "ads/PromoPort.h"
#include "platform/core/Object.h"
#include "platform/core/Routine.h"
#include "platform/ui/RawImage.h"

namespace wf {

class MenuAdPage : public wf::Component, public ads::PromoPort {
    WF_COMPONENT(MenuAdPage)
public:
    static inline MenuAdPage* instance = nullptr;

    wf::Ref<wf::ui::RawImage> MenuAdImg;
    wf::Ref<wf::GameObject> CloseBtn;

    void visitFields(wf::FieldVisitor& v) override;
    void awake() override;
    void onDestroy() override;

    // Shows the page after the ad manager's menuAdDelay seconds of game time.
    void Open();
    void Close();
    void ForceClose();
    void MenuAdClick();

    // The ad layer's request (the menu rules).
    void openMenuAd() override { Open(); }

    static void registerType();

private:
    void Show();
    void Hide();
    void ShowDownloadedImage();
    // The pending show; a close before it fires cancels it.
    wf::RoutineHandle pendingShow_;
};

}  // namespace wf
