#include "platform/net/ImageDecoder.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

// Kept static so another module that also compiles stb_image cannot clash with us at link time.
// Only the two formats the promotion servers send are compiled in.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_MAX_DIMENSIONS 65536
#define STB_IMAGE_RESIZE_STATIC
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include <stb_image.h>
#include <stb_image_resize.h>
#pragma GCC diagnostic pop

namespace wf::net {
namespace {

constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

uint32_t bigEndian32(const unsigned char* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// The PNG decoder copies each data chunk into a buffer it has not made yet when the first one
// is empty (a null memcpy). Empty data chunks carry nothing, so they are left out.
bool dropEmptyPngDataChunks(const unsigned char* data, size_t size,
                            std::vector<unsigned char>& out) {
    bool found = false;
    size_t at = sizeof kPngSignature;
    while (at + 12 <= size) {
        uint32_t length = bigEndian32(data + at);
        if (length == 0 && std::equal(data + at + 4, data + at + 8, "IDAT")) {
            found = true;
            break;
        }
        if (length > size - at - 12) break;  // cut off: the decoder reports it
        at += 12 + size_t{length};
    }
    if (!found) return false;
    out.assign(data, data + sizeof kPngSignature);
    at = sizeof kPngSignature;
    while (at + 12 <= size) {
        uint32_t length = bigEndian32(data + at);
        size_t whole = length > size - at - 12 ? size - at : 12 + size_t{length};
        if (!(length == 0 && std::equal(data + at + 4, data + at + 8, "IDAT")))
            out.insert(out.end(), data + at, data + at + whole);
        at += whole;
    }
    out.insert(out.end(), data + at, data + size);
    return true;
}

std::string reason(const char* prefix) {
    const char* why = stbi_failure_reason();
    return std::string(prefix) + (why ? why : "unknown error");
}

}  // namespace

ImageFormat sniffImageFormat(const unsigned char* data, size_t size) {
    if (!data) return ImageFormat::Unknown;
    if (size >= sizeof kPngSignature && std::equal(kPngSignature, kPngSignature + 8, data))
        return ImageFormat::Png;
    if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF)
        return ImageFormat::Jpeg;
    return ImageFormat::Unknown;
}

void fittedSize(int width, int height, const ImageLimits& limits, int& outWidth, int& outHeight) {
    outWidth = width;
    outHeight = height;
    if (limits.fitWidth <= 0 || limits.fitHeight <= 0) return;
    if (width <= limits.fitWidth && height <= limits.fitHeight) return;
    double scale = std::min(static_cast<double>(limits.fitWidth) / width,
                            static_cast<double>(limits.fitHeight) / height);
    outWidth = std::clamp(static_cast<int>(std::lround(width * scale)), 1, limits.fitWidth);
    outHeight = std::clamp(static_cast<int>(std::lround(height * scale)), 1, limits.fitHeight);
}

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
    ImageFormat format = sniffImageFormat(data, size);
    if (format == ImageFormat::Unknown) {
        std::string head(reinterpret_cast<const char*>(data), std::min<size_t>(size, 8));
        error = "not a PNG or JPEG picture (starts with \"" + printableText(head) + "\")";
        return false;
    }
    std::vector<unsigned char> cleaned;
    if (format == ImageFormat::Png && dropEmptyPngDataChunks(data, size, cleaned)) {
        data = cleaned.data();
        size = cleaned.size();
    }
    int w = 0, h = 0, comp = 0;
    int len = static_cast<int>(size);
    if (!stbi_info_from_memory(data, len, &w, &h, &comp)) {
        error = reason("cannot decode image: ");
        return false;
    }
    if (w <= 0 || h <= 0 || w > limits.maxWidth || h > limits.maxHeight) {
        error = "image " + std::to_string(w) + "x" + std::to_string(h) + " exceeds the limit of " +
                std::to_string(limits.maxWidth) + "x" + std::to_string(limits.maxHeight);
        return false;
    }
    unsigned char* pixels = stbi_load_from_memory(data, len, &w, &h, &comp, 4);
    if (!pixels) {
        error = reason("cannot decode image: ");
        return false;
    }
    int fw = w, fh = h;
    fittedSize(w, h, limits, fw, fh);
    out.sourceWidth = w;
    out.sourceHeight = h;
    if (fw == w && fh == h) {
        out.pixels.assign(pixels, pixels + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    } else {
        out.pixels.resize(static_cast<size_t>(fw) * static_cast<size_t>(fh) * 4);
        // Alpha-weighted, so transparent pixels do not bleed their colour into the edges.
        int ok = stbir_resize_uint8_generic(pixels, w, h, 0, out.pixels.data(), fw, fh, 0, 4, 3, 0,
                                            STBIR_EDGE_CLAMP, STBIR_FILTER_DEFAULT,
                                            STBIR_COLORSPACE_SRGB, nullptr);
        if (!ok) {
            stbi_image_free(pixels);
            out = Image{};
            error = "cannot scale the " + std::to_string(w) + "x" + std::to_string(h) +
                    " image down (out of memory)";
            return false;
        }
    }
    stbi_image_free(pixels);
    out.width = fw;
    out.height = fh;
    return true;
}

std::string printableText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        if (c >= 0x20 && c < 0x7f) {
            out += ch;
        } else {
            char buf[5];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        }
    }
    return out;
}

}  // namespace wf::net
