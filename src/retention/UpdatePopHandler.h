// The update prompt: opened when the remote configuration publishes a newer version than the
// installed one; "update" opens the store page and leaves the prompt up. Published as
// UpdatePopHandler::Instance; hidden until opened. It lives on the kept ad-layer canvas, so it
// hears the version check whenever that comes.
#pragma once

#include "platform/core/Object.h"

namespace wf {

class UpdatePopHandler : public wf::Component {
    WF_COMPONENT(UpdatePopHandler)
public:
    static inline UpdatePopHandler* Instance = nullptr;
    wf::Ref<wf::GameObject> PopUp;

    void visitFields(wf::FieldVisitor& v) override;
    void awake() override;
    void onDestroy() override;
    // The back key closes the open popup before any screen below hears it.
    void onEnable() override;
    void onDisable() override;
    void Open();
    void Close();
    void UpdateClick();
};

}  // namespace wf
