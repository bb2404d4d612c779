/*
 * Checks the shared singletons for null on behalf of the promotion pages, so they can log and read
 * configuration without checks of their own.
 */
#include "promo/PromoEvents.h"

#include <string>

#include "ads/AdManager.h"
#include "analytics/FirebaseController.h"
#include "platform/core/Log.h"
#include "platform/services/Host.h"

namespace wf::promo {

void logEvent(const char* name) {
    if (FirebaseController* fc = FirebaseController::Instance) fc->LogFirebaseEvent(name, "", "");
}

void openLink(std::string_view url, const char* what) {
    if (url.empty()) {
        log::info(std::string("promotion: ") + what + " has no link; nothing opens");
        return;
    }
    // The host refuses (and logs) anything outside its schemes.
    services::host::openUrl(url);
}

// The manager is looked up at each call, so the answer changes once one appears or goes.
Ad_Configs& configs() {
    if (AdManager* m = AdManager::instance) return m->Configs();
    return *Ad_Configs::Instance();
}

}  // namespace wf::promo
