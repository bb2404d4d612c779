// Registers the props and scripted movers (propellers, steering zone and banking, rival car,
// looping traffic, spinning scenery) by name for data files and templates.
#pragma once

namespace wf {
void registerPropComponents();
}
