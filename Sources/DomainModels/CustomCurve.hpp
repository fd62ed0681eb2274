// A user-drawn cooling curve: 2 to 8 points mapping a temperature to a demand, validated once on
// construction and interpolated linearly between its points.
#pragma once

#include <Platform/Coding/Decoder.hpp>
#include <Platform/Coding/Encoder.hpp>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

namespace orvella {

struct CustomCurvePoint {
    double temperatureCelsius = 0;
    double normalizedDemand = 0;

    friend bool operator==(const CustomCurvePoint&, const CustomCurvePoint&) = default;
};

enum class CustomCurveValidationError : std::uint8_t {
    tooFewPoints,
    tooManyPoints,
    nonFiniteValue,
    temperatureOutOfRange,
    demandOutOfRange,
    nonIncreasingTemperature,
    decreasingDemand,
};

class CustomCurveValidationException : public std::runtime_error {
public:
    explicit CustomCurveValidationException(CustomCurveValidationError error);
    CustomCurveValidationError error() const { return error_; }

private:
    CustomCurveValidationError error_;
};

class CustomCurve {
public:
    static constexpr std::size_t maximumPointCount = 8;
    static constexpr double minimumTemperatureCelsius = 30;
    static constexpr double maximumTemperatureCelsius = 110;

    // Throws CustomCurveValidationException; keeps the points unchanged and in their order.
    static CustomCurve validating(std::vector<CustomCurvePoint> points);

    const std::vector<CustomCurvePoint>& points() const { return points_; }

    // Linear between points, flat outside the end points; nothing for a non-finite temperature.
    std::optional<double> validatedDemand(double temperatureCelsius) const;
    // As validatedDemand, with full demand where it yields nothing.
    double demand(double temperatureCelsius) const;

    friend bool operator==(const CustomCurve&, const CustomCurve&) = default;
    // Reads "points" and validates them: a refused curve throws CustomCurveValidationException.
    friend CustomCurve decodeValue(const Decoder& in, As<CustomCurve>);

private:
    explicit CustomCurve(std::vector<CustomCurvePoint> points) : points_(std::move(points)) {}
    std::vector<CustomCurvePoint> points_;
};

void encodeValue(CodingValue& out, const CustomCurvePoint& point);
CustomCurvePoint decodeValue(const Decoder& in, As<CustomCurvePoint>);
void encodeValue(CodingValue& out, const CustomCurve& curve);
CustomCurve decodeValue(const Decoder& in, As<CustomCurve>);

} // namespace orvella
