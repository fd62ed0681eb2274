// The cooling screen's own formatting of temperatures, percentages, profile names and monitoring-only
// reasons, with the shared formatters' names, signatures and rules so that a caller can move to them as is.
#pragma once

#include <DomainModels/CoolingCapability.hpp>
#include <DomainModels/CoolingProfile.hpp>
#include <QtCore/QLocale>
#include <QtCore/QString>
#include <cstdint>
#include <optional>

namespace orvella::CoolingFormatters {

// Stands for a number that is absent or not finite; never translated, no unit.
inline constexpr char16_t placeholder[] = u"\u2014";

enum class TieRounding {
    toEven,       // 72.5 gives 72, 73.5 gives 74
    awayFromZero, // 55.5 gives 56, -0.5 gives -1
};

// The nearest whole number, halves by the rule; nothing for NaN, infinities and values whose rounding
// lies outside the signed 64-bit range. Independent of the floating-point rounding mode.
std::optional<std::int64_t> wholeNumber(double value, TieRounding ties);

// Degrees Celsius as a whole number in the locale's digits, halves to even, then "°": 70.6 gives "71°".
QString temperature(std::optional<double> celsius, const QLocale& locale = QLocale());
// A fraction as a whole percentage in the locale's digits and percent sign, halves to even: 0.42 gives
// "42%"; not clamped.
QString percentage(std::optional<double> fraction, const QLocale& locale = QLocale());

QString coolingProfile(CoolingProfile profile);
QString monitoringOnlyReason(CoolingCapability::MonitoringOnlyReason reason);

} // namespace orvella::CoolingFormatters
