// A play style of the autoplay, read from assets/autoplay/personas.json, and the autoplay's own
// random stream. The stream is separate from the game's so that the autoplay's choices never
// shift the random numbers the rules draw.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace wf::app {

struct Span {
    double lo = 0;
    double hi = 0;
};

struct Persona {
    std::string name = "default";
    Span gasDelay{0.4, 0.4};        // from the run's start to pressing the gas
    Span gasHold{1000, 1000};       // how long the gas stays down before the player lets go
    Span boostSeconds{1000, 1000};  // how long boost is held in the air (until empty at most)
    Span pinDelay{1.0, 1.0};        // from the result screen to stopping the free-coins pin
    bool rotate = false;            // result choices in turn rather than drawn by weight
    double weightNext = 1, weightRetryVideo = 1, weightFreeCoins = 1;
    enum class Buy { Cheapest, Random, EngineFirst } buy = Buy::Cheapest;
    double keepCoins = 0;  // share of the coins never spent on upgrades
    int coinUpgrades = 8;  // per garage visit
    int videoUpgrades = 6;
};

// The named persona from the personas file, or nullopt with the reason in `error`.
std::optional<Persona> loadPersona(const std::string& file, const std::string& name,
                                   std::string& error);

// splitmix64: small, fully specified (the same numbers with every standard library).
class ChoiceStream {
public:
    explicit ChoiceStream(uint64_t seed) : state_(seed ^ 0x5eed0fa07091a7ull) {}
    uint64_t next();
    double uniform();  // [0, 1)
    double in(Span s) { return s.lo + (s.hi - s.lo) * uniform(); }
    int below(int n) { return n <= 0 ? 0 : static_cast<int>(uniform() * n); }

private:
    uint64_t state_;
};

}  // namespace wf::app
