// One seedable random generator: the same seed and the same input replay a
// run exactly. randomInt(min, max) excludes max, as the game's draws expect.
#pragma once

#include <cstdint>
#include <random>

namespace engine {

class Random {
public:
    explicit Random(std::uint64_t seed = 1) : generator_(seed) {}
    void reseed(std::uint64_t seed) { generator_.seed(seed); }
    // A uniform integer from min to max - 1; min when the range is empty.
    int randomInt(int min, int max) {
        if (max <= min) return min;
        return std::uniform_int_distribution<int>(min, max - 1)(generator_);
    }
    // A uniform float in [min, max).
    float range(float min, float max) {
        if (max <= min) return min;
        return std::uniform_real_distribution<float>(min, max)(generator_);
    }

private:
    std::mt19937_64 generator_;
};

// A seed from the system's random source (getrandom on Linux, the page's
// crypto.getRandomValues in a browser): two launches in the same second,
// or the same microsecond, draw differently. A run is replayed by passing
// the seed it printed back with --seed.
inline std::uint64_t freshSeed() {
    std::random_device source;
    return (static_cast<std::uint64_t>(source()) << 32) ^ static_cast<std::uint64_t>(source());
}

}  // namespace engine
