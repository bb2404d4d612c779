// On the very first start of the app, leaves full-screen mode and returns to it one second
// later ("EnableFullScreen" remembers that it has run).
#pragma once

#include "platform/core/Object.h"

namespace wf {

class FullScreenController : public wf::Component {
    WF_COMPONENT(FullScreenController)
public:
    static constexpr const char* kEnableFullScreenKey = "EnableFullScreen";
    void awake() override;

private:
    void EnableFullScreen();
};

}  // namespace wf
