/*
 * Enters the component types of the game flow into the registry in one call, then hands over to
 * registerSceneActions for the scene actions.
 */
#include "game/flow/FlowComponents.h"

#include "game/flow/C_GameManager.h"
#include "game/flow/C_InputManager.h"
#include "game/flow/C_ResultPayouts.h"
#include "game/flow/C_UIController.h"
#include "game/flow/C_UIPoints.h"
#include "game/flow/KeyHint.h"
#include "game/flow/Lightcontroller.h"
#include "game/flow/LoadingPage.h"
#include "game/flow/Pausepage.h"
#include "game/flow/ResultBadges.h"
#include "game/flow/RunPrompts.h"
#include "game/flow/SC_ButtonSlideAnimation.h"
#include "game/flow/SC_CountAnimation.h"
#include "game/flow/SceneActions.h"
#include "game/flow/Selecttheme.h"
#include "game/flow/Settingspage.h"
#include "game/flow/Watchvideocallback.h"
#include "game/flow/selectcar.h"
#include "platform/data/Registry.h"

namespace wf {

// Must run before a scene or template that names one of these types is loaded. A new flow
// component needs its own line here as well as its include.
void registerFlowComponents() {
    registry::add<C_GameManager>();
    registry::add<selectcar>();
    registry::add<Lightcontroller>();
    registry::add<Selecttheme>();
    registry::add<LoadingPage>();
    registry::add<C_InputManager>();
    registry::add<C_UIController>();
    registry::add<Watchvideocallback>();
    registry::add<SC_ButtonSlideAnimation>();
    registry::add<SC_CountAnimation>();
    registry::add<C_UIPoints>();
    registry::add<Settingspage>();
    registry::add<Pausepage>();
    registry::add<RunPrompts>();
    registry::add<ResultBadges>();
    registry::add<C_ResultPayouts>();
    registry::add<KeyHint>();
    // The scene actions keep their own list, so a new action is added there and not here.
    registerSceneActions();
}

}  // namespace wf
