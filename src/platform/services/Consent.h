// Network 1's consent service (simulated): it learns whether the player must be asked before
// ads are personalised, shows its consent form when so, keeps the answer in
// <data dir>/consent.json across starts, and puts it on every request network 1 makes by itself
// (the request's log line, and each analytics event says under "adConsent" what applies).
//
// Where the player is comes from the request's debug settings when they name a region, else from
// the ad simulation settings ("consent": {"region": "eea"}; the default). In a window the form is
// a dialog with two choices of the same size and look, personalised or not; headless it answers
// by itself with the settings' "answer" half a second after it opened. The form takes the
// pointer on the UI's input path while it shows, so nothing beneath can be pressed.
//
//   net1::ConsentInformation::update(params, [](std::optional<net1::FormError> e) { ... });
//   net1::ConsentForm::loadAndShowConsentFormIfRequired([](std::optional<net1::FormError> e) {});
//
// Callbacks run on the main thread from the ad services' frame work, never inside the call.
// Without running ad services both complete with an error.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Math.h"

namespace wf::services::net1 {

enum class DebugGeography { Disabled, EEA, NotEEA };

struct ConsentDebugSettings {
    DebugGeography geography = DebugGeography::Disabled;
    std::vector<std::string> testDeviceHashedIds;
};

struct ConsentRequestParameters {
    bool tagForUnderAgeOfConsent = false;
    std::optional<ConsentDebugSettings> consentDebugSettings;
};

struct FormError {
    int code = 0;
    std::string message;
};
using ConsentCallback = std::function<void(std::optional<FormError>)>;

enum class ConsentStatus { Unknown, NotRequired, Required, Obtained };
// What network 1's requests carry.
enum class AdPersonalisation { Personalised, NonPersonalised };
const char* personalisationName(AdPersonalisation p);

class ConsentInformation {
public:
    static void update(const ConsentRequestParameters& params, ConsentCallback done);
    // Forgets the stored answer (the file too): the next update starts as on a first start.
    static void reset();
    static bool canRequestAds();
    static ConsentStatus status();
    // Personalised only with the player's yes, or where no consent is required.
    static AdPersonalisation personalisation();
};

class ConsentForm {
public:
    // Shows the form when the last update found consent required; `dismissed` runs when the
    // player has answered (or at once when no form is needed).
    static void loadAndShowConsentFormIfRequired(ConsentCallback dismissed);
    static bool isShowing();
    // The player's choice: stored, applied to network 1, and the form closes.
    static void answer(AdPersonalisation choice);
    // Where the form's two buttons are, in UI screen pixels (origin bottom-left).
    static Vec2 buttonCentre(AdPersonalisation choice);
};

namespace detail {
// Forgets what is held in memory (a new engine with another data folder reads its own file).
void resetConsentMemory();
}  // namespace detail

}  // namespace wf::services::net1
