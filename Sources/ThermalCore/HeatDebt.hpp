// Degree-seconds spent above a target temperature, with old heat forgotten exponentially.
#pragma once

#include <optional>

namespace orvella {

class HeatDebt {
public:
    static constexpr double maximumElapsedSeconds = 300;

    // A non-finite target becomes 80 °C; a non-finite time constant 600 s and a non-finite maximum
    // 3600 °C·s, finite ones raised to at least 1.
    HeatDebt(double targetCelsius, double decayTimeConstantSeconds, double maximum);

    // Decays the debt over the elapsed time (non-finite or not positive counts as 0, at most 300 s) and
    // adds the time spent above the target at the given temperature; returns the new value, within
    // 0...maximum.
    double update(std::optional<double> temperatureCelsius, double elapsedSeconds);

    double value() const { return value_; }
    double targetCelsius() const { return targetCelsius_; }
    double decayTimeConstantSeconds() const { return decayTimeConstantSeconds_; }
    double maximum() const { return maximum_; }
    // value / maximum within 0...1.
    double normalized() const;

    bool operator==(const HeatDebt& other) const = default;

private:
    double value_ = 0;
    double targetCelsius_;
    double decayTimeConstantSeconds_;
    double maximum_;
};

} // namespace orvella
