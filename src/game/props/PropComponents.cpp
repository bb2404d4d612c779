/*
 * Gives the registry one entry for each prop component type listed below; a new prop type joins
 * them with its own include and add line.
 */
#include "game/props/PropComponents.h"

#include "game/props/AIcarontrack.h"
#include "game/props/AeroWings.h"
#include "game/props/Movecar.h"
#include "game/props/Rotateobject.h"
#include "game/props/SteeringManager.h"
#include "game/props/VehicleTrun.h"
#include "platform/data/Registry.h"

namespace wf {

void registerPropComponents() {
    registry::add<AeroWings>();
    registry::add<SteeringManager>();
    registry::add<VehicleTrun>();
    registry::add<AIcarontrack>();
    registry::add<Movecar>();
    registry::add<Rotateobject>();
}

}  // namespace wf
