// Text that came from outside (servers, downloaded documents, local files) made safe to write
// out: logs and terminals get printable ASCII, JSON and analytics get valid UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace wf::net {

// `text` with every byte outside printable ASCII written as \xNN.
std::string printableText(std::string_view text);

// True when `text` is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool isValidUtf8(std::string_view text);
// `text` with each ill-formed sequence replaced by U+FFFD; valid text comes back unchanged.
std::string validUtf8(std::string_view text);

}  // namespace wf::net
