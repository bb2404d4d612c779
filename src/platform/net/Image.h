// A decoded picture as plain data: 8-bit RGBA rows, top row first. Textures are made from it
// by the render module; the network layer only produces it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace wf::net {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;  // width * height * 4 bytes
    // The size the picture was sent at; larger than width x height when it was scaled down.
    int sourceWidth = 0;
    int sourceHeight = 0;
    // Held while the pixels count towards a memory budget; released with the picture.
    std::shared_ptr<void> budgetTicket;

    bool empty() const { return width <= 0 || height <= 0; }
    size_t byteSize() const { return pixels.size(); }
};

}  // namespace wf::net
