// The ad-break notice shown while a rewarded video is fetched on demand and while it plays.
// Published as AdBreakPopHandler::Instance; starts hidden.
#pragma once

#include "platform/core/Object.h"

namespace wf {

class AdBreakPopHandler : public wf::Component {
    WF_COMPONENT(AdBreakPopHandler)
public:
    static inline AdBreakPopHandler* Instance = nullptr;
    bool IsOpened = false;

    void awake() override;
    void onDestroy() override;
    void Open();
    void Close();
};

}  // namespace wf
