// Whole numbers made from doubles by a view itself.
#include <AppFeatures/History/WholeNumber.hpp>
#include <cmath>

namespace orvella {

std::optional<std::int64_t> roundHalfAwayToInt64(double value) {
    if (!std::isfinite(value)) {
        return std::nullopt;
    }
    const double rounded = std::round(value);
    // 2^63 is exactly representable; every double below it (and at or above -2^63) converts exactly.
    constexpr double limit = 9223372036854775808.0;
    if (rounded >= limit || rounded < -limit) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(rounded);
}

} // namespace orvella
