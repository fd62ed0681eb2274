// A seeded source of small random deviations: the same seed gives the same numbers on every machine.
#pragma once

#include <cstdint>

namespace orvella::virtualmac {

class NoiseSource {
public:
    explicit NoiseSource(std::uint64_t seed) : state_(seed) {}

    // Uniform in [-1, 1), from integer arithmetic only (no library distribution, whose results may
    // differ between standard libraries).
    double nextSigned() {
        state_ += 0x9E3779B97F4A7C15ULL;
        std::uint64_t z = state_;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        z ^= z >> 31;
        return static_cast<double>(z >> 11) * 0x1.0p-52 - 1.0;
    }

private:
    std::uint64_t state_;
};

} // namespace orvella::virtualmac
