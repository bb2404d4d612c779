// A decoded picture as plain data: 8-bit RGBA rows, top row first. Textures are made from it
// by the render module; the network layer only produces it.
#pragma once

#include <cstdint>
#include <vector>

namespace wf::net {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;  // width * height * 4 bytes

    bool empty() const { return width <= 0 || height <= 0; }
};

}  // namespace wf::net
