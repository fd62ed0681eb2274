// Whole numbers made from doubles by a view itself: halves away from zero, only inside the signed 64-bit range.
#pragma once

#include <cstdint>
#include <optional>

namespace orvella {

// The nearest whole number, halves away from zero; none when the value is not finite or its rounded
// form lies outside the signed 64-bit range (converting such a value would be undefined).
std::optional<std::int64_t> roundHalfAwayToInt64(double value);

} // namespace orvella
