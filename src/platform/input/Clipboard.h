// The system clipboard.
#pragma once

#include <string_view>

namespace wf::input {

// Copies `text` to the clipboard; false when there is no window system (headless) or it refuses.
bool setClipboardText(std::string_view text);

}  // namespace wf::input
