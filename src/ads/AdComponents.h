// Registers the ad layer's components with the component registry, so scene files can name
// them. The executable calls it once at start, with the other registrations.
#pragma once

namespace wf {

void registerAdComponents();

}  // namespace wf
