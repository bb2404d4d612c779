// Large one-colour PNG pictures that stay small on the wire (about 70 KB at 4096 x 4096), as a
// promotion server could send them.
#pragma once

#include <cstdint>
#include <string>

namespace wf::test {

// Written row by row, so making one costs no full-size pixel buffer.
std::string makeBigFlatPng(int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255);

}  // namespace wf::test
