// Conversions between durations and floating-point seconds.
#include <RuntimePrimitives/Duration.hpp>
#include <cmath>
#include <stdexcept>

namespace orvella {

namespace {
// Splits a non-negative count of units into whole units and a fraction so that the fraction is
// scaled to attoseconds on its own, without losing the integer part to double precision.
Int128 toAttoseconds(double value, Int128 attosecondsPerUnit) {
    // Converting NaN, an infinity or a value past the 128-bit range to an integer is undefined; such a
    // duration does not exist.
    const double limit = std::ldexp(1.0, 126) / static_cast<double>(attosecondsPerUnit);
    if (!(std::fabs(value) < limit)) {
        throw std::out_of_range("duration out of range");
    }
    const double whole = std::trunc(value);
    const double fraction = value - whole;
    const auto wholeAttoseconds = static_cast<Int128>(whole) * attosecondsPerUnit;
    const auto fractionAttoseconds =
        static_cast<Int128>(std::llround(fraction * static_cast<double>(attosecondsPerUnit)));
    return wholeAttoseconds + fractionAttoseconds;
}
} // namespace

Duration Duration::seconds(double value) {
    return Duration{toAttoseconds(value, attosecondsPerSecond)};
}

Duration Duration::nanoseconds(double value) {
    return Duration{toAttoseconds(value, attosecondsPerNanosecond)};
}

double Duration::inSeconds() const {
    return static_cast<double>(wholeSeconds()) +
           static_cast<double>(subsecondAttoseconds()) / static_cast<double>(attosecondsPerSecond);
}

} // namespace orvella
