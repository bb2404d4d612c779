// Small PNG and JPEG pictures made in memory for download and decoder tests.
#pragma once

#include <cstdint>
#include <string>

namespace wf::test {

// A w x h PNG whose pixel (x, y) is (x * 40, y * 40, 200, 255).
std::string makePng(int w, int h);
// A w x h PNG of one colour.
std::string makeFlatPng(int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255);
// A w x h JPEG of one colour.
std::string makeFlatJpeg(int w, int h, uint8_t r, uint8_t g, uint8_t b);

}  // namespace wf::test
