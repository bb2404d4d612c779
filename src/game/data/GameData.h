// Registers the game data asset types with the asset store.
#pragma once

namespace wf {
void registerGameDataTypes();
}
