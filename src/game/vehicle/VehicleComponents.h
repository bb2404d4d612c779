// Registers the vehicle and breakable-world components by name for data files and templates.
#pragma once

namespace wf {
void registerVehicleComponents();
}
