// The short texts the app's screens show for domain values: temperatures, percentages, fan speeds and the
// names of profiles, thermal states, monitoring-only reasons and signature maturities.
#pragma once

#include <DomainModels/CoolingCapability.hpp>
#include <DomainModels/CoolingProfile.hpp>
#include <DomainModels/ProductThermalState.hpp>
#include <DomainModels/WorkloadSignatureMatch.hpp>
#include <QtCore/QLocale>
#include <QtCore/QString>
#include <optional>

namespace orvella::PresentationFormatters {

// Stands for a number that is absent or not finite; never translated, no unit.
inline constexpr char16_t placeholder[] = u"\u2014";

// Numbers follow the given locale's digits and grouping (the current default locale unless a caller
// names one); the suffixes "°" and " RPM" are never translated. Names are looked up in the app's
// translations with the English text as key.

// Degrees Celsius as a whole number, halves to even: 72.5 gives "72°", 73.5 gives "74°".
QString temperature(std::optional<double> celsius, const QLocale& locale = QLocale());
// A fraction as a whole percentage, halves to even: 0.424 gives "42%"; not clamped.
QString percentage(std::optional<double> fraction, const QLocale& locale = QLocale());
// Revolutions per minute, grouped, halves away from zero: 2500.5 gives "2,501 RPM". A value whose rounding
// leaves the signed 64-bit range gives the placeholder.
QString rpm(std::optional<double> revolutionsPerMinute, const QLocale& locale = QLocale());

QString coolingProfile(CoolingProfile profile);
QString monitoringOnlyReason(CoolingCapability::MonitoringOnlyReason reason);
QString thermalTitle(ProductThermalState state);
QString signatureMaturity(SignatureMaturity maturity);

} // namespace orvella::PresentationFormatters
