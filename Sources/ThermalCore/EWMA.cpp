// The time-weighted moving average, blended on scaled values so that nothing overflows.
#include <RuntimePrimitives/Clamping.hpp>
#include <ThermalCore/EWMA.hpp>
#include <algorithm>
#include <cmath>

namespace orvella {

EWMA::EWMA(double timeConstantSeconds, std::optional<double> initialValue)
    : value(initialValue && std::isfinite(*initialValue) ? initialValue : std::nullopt),
      timeConstantSeconds(std::isfinite(timeConstantSeconds) ? std::max(timeConstantSeconds, 0.001) : 1.0) {}

// Negative, zero or non-finite elapsed time weighs 0; τ 10 s with 10 s elapsed weighs 1 − e^−1 ≈
// 0.632.
double EWMA::sampleWeight(double elapsedSeconds) const {
    const double dt = std::isfinite(elapsedSeconds) && elapsedSeconds > 0 ? elapsedSeconds : 0.0;
    return 1 - std::exp(-dt / timeConstantSeconds);
}

double EWMA::update(double sample, double elapsedSeconds) {
    return updateWeighted(sample, sampleWeight(elapsedSeconds));
}

// The weight is used as given, with no range check.
double EWMA::updateWeighted(double sample, double alpha) {
    if (!std::isfinite(sample)) {
        return value.value_or(0.0);
    }
    if (!value) {
        value = sample;
        return sample;
    }
    const double current = *value;
    // Current 20, sample 30, weight 0.632: scale 30, 0.632 + 0.368 × 0.667 ≈ 0.877, times 30 gives
    // about 26.3. Both zero leaves next at 0.
    const double scale = std::max(std::fabs(current), std::fabs(sample));
    double next = 0.0;
    if (scale != 0) {
        // α·sample + (1 − α)·value computed on values scaled to ±1, so no intermediate can overflow.
        next = scale * clamped(alpha * sample / scale + (1 - alpha) * current / scale, -1.0, 1.0);
    }
    // The average stays unchanged when the blend comes out non-finite.
    if (!std::isfinite(next)) {
        return current;
    }
    value = next;
    return next;
}

} // namespace orvella
