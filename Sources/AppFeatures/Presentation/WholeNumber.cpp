// Rounding of displayed values to whole numbers.
#include <AppFeatures/Presentation/WholeNumber.hpp>
#include <cmath>

namespace orvella {

namespace {

// 2^63 exactly; every double from it on (and below its negation) is out of range.
constexpr double twoToThe63 = 9223372036854775808.0;

double rounded(double value, TieRounding ties) {
    // std::floor and the subtraction are exact for every finite double, whatever the rounding mode.
    const double below = std::floor(value);
    const double fraction = value - below;
    if (fraction < 0.5) {
        return below;
    }
    if (fraction > 0.5) {
        return below + 1.0;
    }
    if (ties == TieRounding::awayFromZero) {
        return value < 0 ? below : below + 1.0;
    }
    return std::fmod(below, 2.0) == 0.0 ? below : below + 1.0;
}

} // namespace

std::optional<std::int64_t> wholeNumber(double value, TieRounding ties) {
    if (!std::isfinite(value)) {
        return std::nullopt;
    }
    const double whole = rounded(value, ties);
    if (!(whole >= -twoToThe63 && whole < twoToThe63)) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(whole);
}

} // namespace orvella
