// Decodes downloaded pictures into RGBA with libpng and libjpeg, both built for hostile input.
// Only PNG and JPEG are accepted, recognised by their signature before any decoder runs, so a
// server cannot reach the parsers of other formats.
// A picture larger than maxWidth x maxHeight is refused before pixel memory is allocated; one
// larger than fitWidth x fitHeight is scaled down to fit, keeping its shape (a JPEG mostly
// while it decodes, so its full size is never held in memory).
//
//   net::Image img;
//   std::string why;
//   if (!net::decodeImage(bytes, size, net::ImageLimits{}, img, why)) log::error(why);
//
// Safe to call from any thread; it touches no shared state.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/net/Image.h"

namespace wf::net {

struct ImageLimits {
    int maxWidth = 4096;  // pixels; above this the picture is refused
    int maxHeight = 4096;
    int fitWidth = 1024;  // pixels; above this the picture is scaled down
    int fitHeight = 1024;
};

enum class ImageFormat { Unknown, Png, Jpeg };

// The format named by the first bytes.
ImageFormat sniffImageFormat(const unsigned char* data, size_t size);

// The size a width x height picture is kept at under `limits` (itself when it fits).
void fittedSize(int width, int height, const ImageLimits& limits, int& outWidth, int& outHeight);

// Returns true and fills `out` on success; otherwise false, `out` empty and a printable reason
// in `error`.
bool decodeImage(const unsigned char* data, size_t size, const ImageLimits& limits, Image& out,
                 std::string& error);

}  // namespace wf::net
