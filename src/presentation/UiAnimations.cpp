/*
 * Adds the menu animation and feedback components to the data registry in one call, so a new
 * component of this kind needs its include and its line here. Only types are registered, with no
 * methods to be called by name.
 */
#include "presentation/UiAnimations.h"

#include "platform/data/Registry.h"
#include "presentation/CameraFlight.h"
#include "presentation/CoinCounter.h"
#include "presentation/CountUpLabel.h"
#include "presentation/Disableit.h"
#include "presentation/Enableobjs.h"
#include "presentation/LoopScaleTweenAnim.h"
#include "presentation/MoveTweenAnim.h"
#include "presentation/PurchaseBurst.h"
#include "presentation/ScaleTweenAnim.h"
#include "presentation/UIitemanimation.h"

namespace wf {

void registerUiAnimationComponents() {
    registry::add<LoopScaleTweenAnim>();
    registry::add<MoveTweenAnim>();
    registry::add<ScaleTweenAnim>();
    registry::add<UIitemanimation>();
    registry::add<Disableit>();
    registry::add<Enableobjs>();
    registry::add<CameraFlight>();
    registry::add<CountUpLabel>();
    registry::add<CoinCounter>();
    registry::add<PurchaseBurst>();
}

}  // namespace wf
