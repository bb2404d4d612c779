/*
 * Ties the two asset type names to their classes, so the asset store can build them.
 */
#include "game/data/GameData.h"

#include "game/data/C_PlayerVehicles.h"
#include "game/data/C_Settings.h"
#include "platform/data/Assets.h"

namespace wf {
void registerGameDataTypes() {
    assets::registerType<C_Settings>("C_Settings");
    assets::registerType<C_PlayerVehicles>("C_PlayerVehicles");
}
}  // namespace wf
