// Floating-point to integer conversion without undefined behaviour for NaN, infinities or huge values.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace orvella {

// NaN and infinities give 0; values at or past ±2^63 give the nearest end of the range; anything else is
// rounded to the nearest integer, halves away from zero.
inline std::int64_t boundedInt(double value) {
    constexpr double twoToThe63 = 9223372036854775808.0;
    if (!std::isfinite(value)) {
        return 0;
    }
    if (value >= twoToThe63) {
        return std::numeric_limits<std::int64_t>::max();
    }
    if (value <= -twoToThe63) {
        return std::numeric_limits<std::int64_t>::min();
    }
    // Every double of magnitude 2^52 or more is already whole, so rounding stays inside the range.
    return static_cast<std::int64_t>(std::round(value));
}

} // namespace orvella
