// Asks network 1's consent service, once when the start scene starts, whether the player must
// be asked about personalised ads, and shows its form when so. Nothing waits for it: the networks
// start and ads are requested meanwhile, and the service applies the answer to network 1 by
// itself. On a test build (AdController::IsAdMobTest) the stored answer is forgotten at every
// start and the player counts as inside the European Economic Area, so the form shows each time.
#pragma once

#include <string>

#include "platform/core/Object.h"

namespace wf {

class AdMobUMPHandler : public wf::Component {
    WF_COMPONENT(AdMobUMPHandler)
public:
    // Hashed identifiers of the studio's test devices (32 upper-case hexadecimal characters).
    static constexpr const char* kTestDeviceHashedIds[2] = {"5D9A2C41E07B4F68A3C1D2E9F0B87A61",
                                                            "B03E7F5C2A9D4E16887C0F3A5D21E9B4"};

    void start() override;

    // Where the flow ended, for tests and the log: "", "updated", "update failed",
    // "form failed", "done".
    const std::string& Outcome() const { return outcome_; }

private:
    void OnConsentInfoUpdated(bool failed, const std::string& error);
    void OnFormDismissed(bool failed, const std::string& error);
    std::string outcome_;
};

}  // namespace wf
