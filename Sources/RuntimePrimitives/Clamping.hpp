// Clamping helpers shared by every module.
#pragma once

#include <cmath>
#include <concepts>
#include <cstdint>

namespace orvella {

// min(max(value, lower), upper) with the comparisons in this order: a value equal to lower yields lower
// (so -0 clamped to 0...1 is +0) and NaN stays NaN.
template <std::floating_point T> constexpr T clamped(T value, T lower, T upper) {
    const T raised = (lower >= value) ? lower : value;
    return (upper < raised) ? upper : raised;
}

// A value clamped to 0...1, where NaN and the infinities become 0.
inline double unitOrZero(double value) {
    return std::isfinite(value) ? clamped(value, 0.0, 1.0) : 0.0;
}

// A signed value as unsigned: negative numbers become 0.
constexpr std::uint64_t clampingToUInt64(std::int64_t value) {
    return value < 0 ? 0 : static_cast<std::uint64_t>(value);
}

// An unsigned value as signed: numbers past 2^63 - 1 become 2^63 - 1.
constexpr std::int64_t clampingToInt64(std::uint64_t value) {
    constexpr std::uint64_t largest = static_cast<std::uint64_t>(INT64_MAX);
    return value > largest ? INT64_MAX : static_cast<std::int64_t>(value);
}

} // namespace orvella
