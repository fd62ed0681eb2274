// An exponentially weighted moving average whose weight follows the time elapsed between samples.
#pragma once

#include <optional>

namespace orvella {

struct EWMA {
    // Absent until the first finite sample; never NaN or infinite.
    std::optional<double> value;
    // τ in seconds, at least 0.001.
    double timeConstantSeconds = 1.0;

    // A non-finite τ becomes 1 s and a finite one is raised to 0.001 s; a non-finite initial value is
    // dropped.
    explicit EWMA(double timeConstantSeconds, std::optional<double> initialValue = std::nullopt);

    // Folds one sample in and returns the new average. A non-finite sample changes nothing (the result is
    // the average, or 0 without one); the first finite sample is taken unchanged; elapsed time that is not
    // finite and positive weighs the sample 0.
    double update(double sample, double elapsedSeconds);

    // The weight a sample gets after the elapsed time: 1 − exp(−dt / τ), with dt as update takes it.
    double sampleWeight(double elapsedSeconds) const;
    // update with the weight sampleWeight gave for the same elapsed time: the same result, for many
    // averages with one τ that share one exponential per pass.
    double updateWeighted(double sample, double weight);

    bool operator==(const EWMA& other) const = default;
};

} // namespace orvella
