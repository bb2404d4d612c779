/*
 * Integer and float draws share one generator with a fixed default seed, so results depend on the
 * order of all calls since the last seed().
 */
#include "platform/core/Random.h"

#include <random>

namespace wf::random {
namespace {
std::mt19937_64& engine() {
    static std::mt19937_64 e(12345);
    return e;
}
}  // namespace

void seed(uint64_t s) {
    engine().seed(s);
}

int range(int lo, int hi) {
    if (hi <= lo) return lo;
    return std::uniform_int_distribution<int>(lo, hi - 1)(engine());
}

float range(float lo, float hi) {
    if (hi <= lo) return lo;
    // Keeps the top 24 bits, which a float holds exactly, so t stays below 1.
    float t = static_cast<float>(engine()() >> 40) / static_cast<float>(1ull << 24);
    return lo + (hi - lo) * t;
}

float value() {
    return range(0.0f, 1.0f);
}

}  // namespace wf::random
