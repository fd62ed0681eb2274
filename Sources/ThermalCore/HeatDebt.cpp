// Accrual and exponential forgetting of degree-seconds above the target.
#include <RuntimePrimitives/Clamping.hpp>
#include <ThermalCore/HeatDebt.hpp>
#include <algorithm>
#include <cmath>

namespace orvella {

// Example: HeatDebt(NaN, 0.5, -10) gives target 80 °C, time constant 1 s and maximum 1. The time
// constant and maximum are kept positive because update divides by the time constant and
// normalized by the maximum.
HeatDebt::HeatDebt(double targetCelsius, double decayTimeConstantSeconds, double maximum)
    : targetCelsius_(std::isfinite(targetCelsius) ? targetCelsius : 80.0),
      decayTimeConstantSeconds_(
          std::isfinite(decayTimeConstantSeconds) ? std::max(decayTimeConstantSeconds, 1.0) : 600.0),
      maximum_(std::isfinite(maximum) ? std::max(maximum, 1.0) : 3600.0) {}

// Worked step: value 100, τ 600, 60 s at 90 °C with an 80 °C target. Decay gives 100·e^(−0.1) ≈
// 90.5, accrual adds 60·10 = 600, giving ≈ 690.5. The result is capped at the maximum.
double HeatDebt::update(std::optional<double> temperatureCelsius, double elapsedSeconds) {
    const double dt = std::isfinite(elapsedSeconds) && elapsedSeconds > 0
                          ? std::min(elapsedSeconds, maximumElapsedSeconds)
                          : 0.0;
    // Decay comes before accrual, so heat added in this step is not itself decayed.
    double next = value_ * std::exp(-dt / decayTimeConstantSeconds_);
    if (temperatureCelsius && std::isfinite(*temperatureCelsius)) {
        next = next + dt * std::max(0.0, *temperatureCelsius - targetCelsius_);
    }
    // NaN fails the comparison and becomes 0.
    next = next > 0 ? next : 0.0;
    value_ = std::min(next, maximum_);
    return value_;
}

double HeatDebt::normalized() const {
    // Also guards a value made non-finite outside update, returning 0 rather than a NaN share.
    if (!std::isfinite(value_) || !std::isfinite(maximum_) || !(maximum_ > 0)) {
        return 0.0;
    }
    const double quotient = value_ / maximum_;
    return std::isfinite(quotient) ? clamped(quotient, 0.0, 1.0) : 0.0;
}

} // namespace orvella
