// The share popup and the share sheet behind it. SharePage opens only when the configuration
// says it is designed (SharePopDesign 1); sharing marks "IsFBShared" and goes through the ad
// manager's share action, which reaches NativeShareHandler. Both are published as singletons;
// the page is hidden until opened.
#pragma once

#include <string>

#include "platform/core/Object.h"
#include "platform/ui/Text.h"

namespace wf {

class SharePage : public wf::Component {
    WF_COMPONENT(SharePage)
public:
    static inline SharePage* instance = nullptr;
    wf::Ref<wf::GameObject> PopUp;
    wf::Ref<wf::GameObject> CloseBtn;
    wf::Ref<wf::ui::Text> Desc;

    void visitFields(wf::FieldVisitor& v) override;
    void awake() override;
    void onDestroy() override;
    // The back key closes the open popup before any screen below hears it.
    void onEnable() override;
    void onDisable() override;
    void Open();
    void ShareClick();
    void Close();
};

// The system share sheet: the product name as title and "All New Exciting Game" with the app's
// store web page as text. On the desktop the text goes to the clipboard with a toast saying so;
// headless it is logged.
class NativeShareHandler {
public:
    static inline std::string appUrl;
    static void NativeShareLink();
};

}  // namespace wf
