// Registers the retention layer's components and their button operations with the registry,
// so scene files can name them. The executable calls it once at start.
#pragma once

namespace wf {

void registerRetentionComponents();

}  // namespace wf
