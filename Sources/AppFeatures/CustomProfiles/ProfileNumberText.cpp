// Range-checked whole numbers for the custom profile screens.
#include <AppFeatures/CustomProfiles/ProfileNumberText.hpp>
#include <cmath>

namespace orvella::ProfileNumberText {

namespace {

// 2^63 exactly: every double from it on, and below its negation, is out of range.
constexpr double twoToThe63 = 9223372036854775808.0;

std::optional<std::int64_t> inRange(double whole) {
    if (!(whole >= -twoToThe63 && whole < twoToThe63)) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(whole);
}

// Halves to even whatever the floating-point environment's rounding mode: floor and the subtraction are
// exact for every finite double.
double roundedHalfToEven(double value) {
    const double below = std::floor(value);
    const double fraction = value - below;
    if (fraction < 0.5) {
        return below;
    }
    if (fraction > 0.5) {
        return below + 1.0;
    }
    return std::fmod(below, 2.0) == 0.0 ? below : below + 1.0;
}

} // namespace

std::optional<std::int64_t> wholeNumber(double value) {
    if (!std::isfinite(value)) {
        return std::nullopt;
    }
    return inRange(std::round(value));
}

QString wholeNumberText(double value) {
    const auto number = wholeNumber(value);
    return number ? QString::number(static_cast<qlonglong>(*number)) : QString::fromUtf16(placeholder);
}

QString percentage(double fraction, const QLocale& locale) {
    const double percent = fraction * 100.0;
    if (!std::isfinite(percent)) {
        return QString::fromUtf16(placeholder);
    }
    const auto number = inRange(roundedHalfToEven(percent));
    if (!number) {
        return QString::fromUtf16(placeholder);
    }
    return locale.toString(static_cast<qlonglong>(*number)) + locale.percent();
}

} // namespace orvella::ProfileNumberText
