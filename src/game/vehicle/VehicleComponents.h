// Registers the vehicle and breakable-world components by name for data files and templates,
// and the vehicle models as mesh assets.
#pragma once

namespace wf {
void registerVehicleComponents();
}
