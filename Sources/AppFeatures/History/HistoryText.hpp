// Texts the history screen computes itself: the missing-value dash, percentages and whole numbers.
#pragma once

#include <QtCore/QString>
#include <optional>

namespace orvella::HistoryText {

// U+2014, shown for a missing or non-finite number.
QString missingValue();
// The current locale's percent format with no fraction digits (ties to even, as the platform's format
// style rounds); "—" when absent or non-finite. 0.42 gives "42%" in English.
QString percentage(std::optional<double> fraction);
// The nearest whole number, halves away from zero, as plain digits; "—" when not finite or beyond the
// signed 64-bit range.
QString wholeNumber(double value);
// The time of day with seconds in the current locale's standard style ("3:04:05 PM" in English).
QString timeWithSeconds(double secondsSince1970);

} // namespace orvella::HistoryText
