#include "platform/net/ImageDecoder.h"

#include <climits>

// Kept static so another module that also compiles stb_image cannot clash with us at link time.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_MAX_DIMENSIONS 65536
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#include <stb_image.h>
#pragma GCC diagnostic pop

namespace wf::net {

bool decodeImage(const unsigned char* data, size_t size, const ImageLimits& limits, Image& out,
                 std::string& error) {
    out = Image{};
    if (!data || size == 0) {
        error = "empty image data";
        return false;
    }
    if (size > static_cast<size_t>(INT_MAX)) {
        error = "image data too large to decode";
        return false;
    }
    int w = 0, h = 0, comp = 0;
    int len = static_cast<int>(size);
    if (!stbi_info_from_memory(data, len, &w, &h, &comp)) {
        error = std::string("cannot decode image: ") + stbi_failure_reason();
        return false;
    }
    if (w <= 0 || h <= 0 || w > limits.maxWidth || h > limits.maxHeight) {
        error = "image " + std::to_string(w) + "x" + std::to_string(h) + " exceeds the limit of " +
                std::to_string(limits.maxWidth) + "x" + std::to_string(limits.maxHeight);
        return false;
    }
    unsigned char* pixels = stbi_load_from_memory(data, len, &w, &h, &comp, 4);
    if (!pixels) {
        error = std::string("cannot decode image: ") + stbi_failure_reason();
        return false;
    }
    out.width = w;
    out.height = h;
    out.pixels.assign(pixels, pixels + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    stbi_image_free(pixels);
    return true;
}

}  // namespace wf::net
