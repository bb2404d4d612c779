/*
 * Fills a raw pixel buffer, lets stb_image_write encode it, and collects the encoded bytes in a
 * std::string through appendTo. STB_IMAGE_WRITE_STATIC keeps the encoder private to this file, so
 * its functions can't clash with another copy linked into the same program.
 */
#include "TestImages.h"

#include <vector>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace wf::test {
namespace {
// The encoder may call this several times for one picture, so it appends; the explicit size keeps
// zero bytes.
void appendTo(void* ctx, void* data, int size) {
    static_cast<std::string*>(ctx)->append(static_cast<const char*>(data), size);
}
}  // namespace

std::string makePng(int w, int h) {
    std::vector<unsigned char> px(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned char* p = &px[(static_cast<size_t>(y) * w + x) * 4];
            // Wraps from x = 7 on, where 280 becomes 24.
            p[0] = static_cast<unsigned char>(x * 40);
            p[1] = static_cast<unsigned char>(y * 40);
            p[2] = 200;
            p[3] = 255;
        }
    std::string out;
    stbi_write_png_to_func(appendTo, &out, w, h, 4, px.data(), w * 4);
    return out;
}

std::string makeFlatPng(int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    std::vector<unsigned char> px(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < px.size(); i += 4) {
        px[i] = r;
        px[i + 1] = g;
        px[i + 2] = b;
        px[i + 3] = a;
    }
    std::string out;
    stbi_write_png_to_func(appendTo, &out, w, h, 4, px.data(), w * 4);
    return out;
}

// Three channels without alpha, at quality 90, so decoded colours come out near r, g, b and not
// necessarily equal.
std::string makeFlatJpeg(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    std::vector<unsigned char> px(static_cast<size_t>(w) * h * 3);
    for (size_t i = 0; i < px.size(); i += 3) {
        px[i] = r;
        px[i + 1] = g;
        px[i + 2] = b;
    }
    std::string out;
    stbi_write_jpg_to_func(appendTo, &out, w, h, 3, px.data(), 90);
    return out;
}

}  // namespace wf::test
