/*
 * Hands each vehicle and world component type to the registry, then adds the loader that serves
 * the vehicle models, so one call covers both. Nothing here finds types by itself: a component
 * added to this module also needs its include and its own line below.
 */
#include "game/vehicle/VehicleComponents.h"

#include "game/vehicle/BreakObjects.h"
#include "game/vehicle/C_Camera.h"
#include "game/vehicle/C_CarController.h"
#include "game/vehicle/C_Finisher.h"
#include "game/vehicle/C_Fragments.h"
#include "game/vehicle/C_Launcher.h"
#include "game/vehicle/C_Obstable.h"
#include "game/vehicle/C_Skidmarks.h"
#include "game/vehicle/Checkrotation.h"
#include "game/vehicle/VehicleMeshes.h"
#include "platform/data/Registry.h"

namespace wf {

void registerVehicleComponents() {
    registry::add<C_CarController>();
    registry::add<Checkrotation>();
    registry::add<C_Skidmarks>();
    registry::add<C_Camera>();
    registry::add<C_Obstable>();
    registry::add<C_Fragments>();
    registry::add<BreakObjects>();
    registry::add<C_Finisher>();
    registry::add<C_Launcher>();
    vehicle_meshes::registerLoader();
}

}  // namespace wf
