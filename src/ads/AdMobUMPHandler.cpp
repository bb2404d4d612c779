/*
 * Runs the consent flow as a chain of callbacks: start() asks for an information update, its
 * answer leads to the form, and the form's dismissal logs the result. A failure at either answer
 * ends the chain without a retry. outcome_ keeps the last step reached.
 */
#include "ads/AdMobUMPHandler.h"

#include "ads/AdController.h"
#include "platform/core/Log.h"
#include "platform/services/Consent.h"

namespace wf {

namespace net1 = wf::services::net1;

void AdMobUMPHandler::start() {
    net1::ConsentDebugSettings debug;
    debug.geography = net1::DebugGeography::EEA;
    debug.testDeviceHashedIds = {kTestDeviceHashedIds[0], kTestDeviceHashedIds[1]};
    net1::ConsentRequestParameters params;
    params.tagForUnderAgeOfConsent = false;
    // The reset has to come before the update below, so that the update starts without a stored
    // answer.
    if (AdController::Instance && AdController::Instance->IsAdMobTest) {
        params.consentDebugSettings = debug;
        net1::ConsentInformation::reset();
    }
    // The callback holds a Ref and checks it, because the component may be gone when the answer
    // arrives.
    Ref<AdMobUMPHandler> self = this;
    net1::ConsentInformation::update(params, [self](std::optional<net1::FormError> error) {
        if (AdMobUMPHandler* h = self.get())
            h->OnConsentInfoUpdated(error.has_value(), error ? error->message : std::string());
    });
}

void AdMobUMPHandler::OnConsentInfoUpdated(bool failed, const std::string& error) {
    if (failed) {
        outcome_ = "update failed";
        log::error("consent: the information update failed: " + error);
        return;
    }
    outcome_ = "updated";
    Ref<AdMobUMPHandler> self = this;
    net1::ConsentForm::loadAndShowConsentFormIfRequired(
        [self](std::optional<net1::FormError> formError) {
            if (AdMobUMPHandler* h = self.get())
                h->OnFormDismissed(formError.has_value(),
                                   formError ? formError->message : std::string());
        });
}

void AdMobUMPHandler::OnFormDismissed(bool failed, const std::string& error) {
    if (failed) {
        outcome_ = "form failed";
        log::error("consent: the form failed: " + error);
        return;
    }
    outcome_ = "done";
    // The permission is read for the log line alone; nothing here starts or stops ads.
    log::info(std::string("consent: ads may ") +
              (net1::ConsentInformation::canRequestAds() ? "" : "not ") + "be requested");
}

}  // namespace wf
