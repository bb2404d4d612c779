// Seedable random numbers for game rules. One process-wide generator seeded from --seed, so
// headless runs repeat exactly.
#pragma once

#include <cstdint>

namespace wf::random {

void seed(uint64_t seed);
// Uniform integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
int range(int minInclusive, int maxExclusive);
// Uniform float in [minInclusive, maxInclusive].
float range(float minInclusive, float maxInclusive);
// Uniform float in [0, 1].
float value();

}  // namespace wf::random
