// Decodes PNG, JPEG and the other common formats into RGBA, refusing pictures above a size cap
// before any pixel memory is allocated.
#pragma once

#include <cstddef>
#include <string>

#include "platform/net/Image.h"

namespace wf::net {

struct ImageLimits {
    int maxWidth = 4096;
    int maxHeight = 4096;
};

// Returns true and fills `out` on success; otherwise false with a reason in `error`.
bool decodeImage(const unsigned char* data, size_t size, const ImageLimits& limits, Image& out,
                 std::string& error);

}  // namespace wf::net
