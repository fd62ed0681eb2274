// Whole numbers and percentages as the custom profile screens write them, with the placeholder for what
// cannot be shown: a value that is not finite, or whose whole number leaves the signed 64-bit range.
#pragma once

#include <QtCore/QLocale>
#include <QtCore/QString>
#include <cstdint>
#include <optional>

namespace orvella::ProfileNumberText {

// Stands for a number that cannot be shown; never translated.
inline constexpr char16_t placeholder[] = u"\u2014";

// The nearest whole number, halves away from zero (72.5 gives 73); none when the value is not finite or
// the result lies outside the signed 64-bit range, where converting it would be undefined.
std::optional<std::int64_t> wholeNumber(double value);
// That number as plain decimal digits, or the placeholder.
QString wholeNumberText(double value);
// A fraction as a whole percentage in the locale's style (0.456 gives "46%" in English), halves to even
// as the locale's own percent format rounds them; the placeholder for what wholeNumber refuses.
QString percentage(double fraction, const QLocale& locale = QLocale());

} // namespace orvella::ProfileNumberText
