// Validation and interpolation of custom cooling curves.
#include <DomainModels/CustomCurve.hpp>
#include <RuntimePrimitives/RawValueTable.hpp>
#include <array>
#include <cmath>
#include <string>
#include <utility>

namespace orvella {
namespace {

using CurveError = CustomCurveValidationError;
// These names are used only to build the exception message.
constexpr EnumCaseTable<CurveError, std::string_view, 7> curveErrorNames{{
    {CurveError::tooFewPoints, "tooFewPoints"},
    {CurveError::tooManyPoints, "tooManyPoints"},
    {CurveError::nonFiniteValue, "nonFiniteValue"},
    {CurveError::temperatureOutOfRange, "temperatureOutOfRange"},
    {CurveError::demandOutOfRange, "demandOutOfRange"},
    {CurveError::nonIncreasingTemperature, "nonIncreasingTemperature"},
    {CurveError::decreasingDemand, "decreasingDemand"},
}};
static_assert(listsEveryCaseOnce(curveErrorNames));

std::string_view describe(CustomCurveValidationError error) {
    return rawValueIn(curveErrorNames, error);
}

// Reports the first failure in a fixed order: count, then each point on its own, then neighbouring
// pairs. For example, a curve with a NaN in its third point and falling temperatures at its second
// reports nonFiniteValue.
std::optional<CustomCurveValidationError> validationError(const std::vector<CustomCurvePoint>& points) {
    if (points.size() < 2) {
        return CustomCurveValidationError::tooFewPoints;
    }
    if (points.size() > CustomCurve::maximumPointCount) {
        return CustomCurveValidationError::tooManyPoints;
    }
    // Every point is checked on its own before any pair is compared.
    for (const auto& point : points) {
        if (!std::isfinite(point.temperatureCelsius) || !std::isfinite(point.normalizedDemand)) {
            return CustomCurveValidationError::nonFiniteValue;
        }
        if (point.temperatureCelsius < CustomCurve::minimumTemperatureCelsius ||
            point.temperatureCelsius > CustomCurve::maximumTemperatureCelsius) {
            return CustomCurveValidationError::temperatureOutOfRange;
        }
        if (point.normalizedDemand < 0.0 || point.normalizedDemand > 1.0) {
            return CustomCurveValidationError::demandOutOfRange;
        }
    }
    for (std::size_t i = 1; i < points.size(); ++i) {
        // Written as a negated > so that two equal temperatures fail too; equal temperatures would
        // give a zero divisor in validatedDemand.
        if (!(points[i].temperatureCelsius > points[i - 1].temperatureCelsius)) {
            return CustomCurveValidationError::nonIncreasingTemperature;
        }
        // Equal neighbouring demands are allowed, which gives flat segments.
        if (points[i].normalizedDemand < points[i - 1].normalizedDemand) {
            return CustomCurveValidationError::decreasingDemand;
        }
    }
    return std::nullopt;
}

} // namespace

CustomCurveValidationException::CustomCurveValidationException(CustomCurveValidationError error)
    : std::runtime_error("invalid custom curve: " + std::string(describe(error))), error_(error) {}

CustomCurve CustomCurve::validating(std::vector<CustomCurvePoint> points) {
    if (const auto error = validationError(points)) {
        throw CustomCurveValidationException(*error);
    }
    return CustomCurve(std::move(points));
}

// Gives nothing for a non-finite temperature, 0 for a curve without points, and the end demands
// outside the first and last temperatures. Between them it interpolates linearly within the
// segment that contains t.
std::optional<double> CustomCurve::validatedDemand(double t) const {
    if (!std::isfinite(t)) {
        return std::nullopt;
    }
    if (points_.empty()) {
        return 0.0;
    }
    if (t <= points_.front().temperatureCelsius) {
        return points_.front().normalizedDemand;
    }
    if (t >= points_.back().temperatureCelsius) {
        return points_.back().normalizedDemand;
    }
    // The scan stops at the first point at or above t. For points (70, 0.25) and (82, 0.65) and t
    // = 76: fraction 6 / 12 = 0.5, rise 0.5 × 0.4 = 0.2, demand 0.45.
    for (std::size_t i = 1; i < points_.size(); ++i) {
        const auto& upper = points_[i];
        if (upper.temperatureCelsius >= t) {
            const auto& lower = points_[i - 1];
            // Difference, quotient, product, sum: in this order, so every caller sees the same bits.
            const double fraction =
                (t - lower.temperatureCelsius) / (upper.temperatureCelsius - lower.temperatureCelsius);
            const double rise = fraction * (upper.normalizedDemand - lower.normalizedDemand);
            return lower.normalizedDemand + rise;
        }
    }
    // Reached only if no point lies at or above t, which the end checks above rule out for
    // temperatures in increasing order.
    return points_.back().normalizedDemand;
}

void encodeValue(CodingValue& out, const CustomCurvePoint& point) {
    KeyedEncoder encoder(out);
    encoder.encode("temperatureCelsius", point.temperatureCelsius);
    encoder.encode("normalizedDemand", point.normalizedDemand);
}

// A single point is read without checks; the range and order rules run when the whole curve is
// decoded.
CustomCurvePoint decodeValue(const Decoder& in, As<CustomCurvePoint>) {
    const KeyedDecoder decoder(in);
    const auto temperature = decoder.decode<double>("temperatureCelsius");
    const auto demand = decoder.decode<double>("normalizedDemand");
    return CustomCurvePoint{temperature, demand};
}

void encodeValue(CodingValue& out, const CustomCurve& curve) {
    KeyedEncoder encoder(out);
    encoder.encode("points", curve.points());
}

CustomCurve decodeValue(const Decoder& in, As<CustomCurve>) {
    const KeyedDecoder decoder(in);
    // The whole decoded list goes through validating, so a stored curve that breaks any rule
    // throws instead of being loaded.
    return CustomCurve::validating(decoder.decode<std::vector<CustomCurvePoint>>("points"));
}

// A non-finite temperature yields 1.0, full demand, rather than no value.
double CustomCurve::demand(double temperatureCelsius) const {
    return validatedDemand(temperatureCelsius).value_or(1.0);
}

} // namespace orvella
