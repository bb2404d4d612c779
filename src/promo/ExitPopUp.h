// The exit question: the back key (Escape on the desktop) opens a popup that asks whether to
// quit, and closing the window asks the same. With a downloaded exit-ad picture the popup shows
// it in the layout of the game's orientation, and a tap on it opens its link. Yes sends the app
// away and ends it (the store is written out first); no, or the back key again, returns.
// Published as ExitPopUp::instance; lives on the kept ad object, so it answers in every scene.
//
// Game time stands still while the popup is open. A game that was already paused when it
// opened stays paused when it closes.
#pragma once

#include "platform/core/Object.h"
#include "platform/ui/RawImage.h"

namespace wf {

class ExitPopUp : public wf::Component {
    WF_COMPONENT(ExitPopUp)
public:
    static inline ExitPopUp* instance = nullptr;

    wf::Ref<wf::GameObject> PopUp_Ad_Landscape;
    wf::Ref<wf::GameObject> PopUp_Ad_Portrait;
    wf::Ref<wf::GameObject> PopUp_NoAd;
    bool isNativeExitOpened = false;
    wf::Ref<wf::ui::RawImage> ExitAdImg_L;
    wf::Ref<wf::ui::RawImage> ExitAdImg_P;
    bool IsTimeScalezeroAlready = false;

    void visitFields(wf::FieldVisitor& v) override;
    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

    void NoClick();
    void YesClick();
    void SetExitAdTexture();
    void ExitAdClick();

    // Opens the popup unless it is open (the back key, the window's close button).
    void OpenPopUp();
    // The popup shown now, or null.
    wf::GameObject* OpenVariant() const;

    static void registerType();

private:
    void HideAll();
    void ClosePopUp();
};

}  // namespace wf
