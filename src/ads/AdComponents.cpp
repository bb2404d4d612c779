/*
 * Makes the ad layer's component types known to the registry in a single call, which also brings
 * in the analytics components, so a caller needs no separate step for those.
 */
#include "ads/AdComponents.h"

#include "ads/AdBreakPopHandler.h"
#include "ads/AdController.h"
#include "ads/AdManager.h"
#include "ads/AdMobUMPHandler.h"
#include "ads/DontDestroyOnLoad.h"
#include "ads/FullScreenController.h"
#include "ads/NativeAdHandler.h"
#include "ads/SocialBtnsController.h"
#include "ads/ToastHandler.h"
#include "ads/XMLReader.h"
#include "analytics/FirebaseController.h"
#include "platform/data/Registry.h"

namespace wf {

void registerAdComponents() {
    wf::registry::add<AdManager>();
    wf::registry::add<AdController>();
    wf::registry::add<XMLReader>();
    wf::registry::add<AdMobUMPHandler>();
    wf::registry::add<AdBreakPopHandler>();
    wf::registry::add<NativeAdHandler>();
    wf::registry::add<FullScreenController>();
    wf::registry::add<ToastHandler>();
    // Registered through the class's own function, so changes to its registration belong there.
    SocialBtnsController::registerType();
    wf::registry::add<DontDestroyOnLoad>();
    registerAnalyticsComponents();
}

}  // namespace wf
