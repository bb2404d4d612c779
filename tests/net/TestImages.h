// Small PNG pictures made in memory for download tests.
#pragma once

#include <cstdint>
#include <string>

namespace wf::test {

// A w x h PNG whose pixel (x, y) is (x * 40, y * 40, 200, 255).
std::string makePng(int w, int h);

}  // namespace wf::test
