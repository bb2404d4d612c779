// Registers the game flow's components by name, so scene files can name them and templates can
// copy them.
#pragma once

namespace wf {
void registerFlowComponents();
}
