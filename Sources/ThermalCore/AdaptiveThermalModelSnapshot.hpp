// The adaptive forecaster's learned model: ARX coefficients, the RLS covariance and how well it has done,
// always within the ranges the forecaster relies on.
#pragma once

#include <Platform/Coding/CodingValue.hpp>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace orvella {

class AdaptiveThermalModelSnapshot {
public:
    static constexpr std::uint16_t currentVersion = 1;
    static constexpr std::size_t coefficientCount = 5;
    static constexpr std::size_t covarianceCount = coefficientCount * coefficientCount;
    static constexpr std::int64_t maximumObservationCount = 10'000'000;
    static constexpr double covarianceLimit = 1'000'000;
    static constexpr double smallestCovarianceDiagonal = 1e-6;
    static constexpr double maximumMeanAbsoluteErrorCelsius = 100;
    static constexpr double minimumSampleIntervalSeconds = 0.5;
    static constexpr double maximumSampleIntervalSeconds = 10;
    static constexpr double defaultSampleIntervalSeconds = 2;
    static constexpr double initialCovarianceDiagonal = 50;

    using Coefficients = std::array<double, coefficientCount>;
    using Covariance = std::array<double, covarianceCount>;

    // θ0 carries the normalised temperature over, θ1 weighs CPU load, θ2 workload impact, θ3 the fans'
    // effect and θ4 is the bias.
    static constexpr Coefficients defaultCoefficients{0.98, 0.04, 0.02, -0.04, 0};
    static constexpr Coefficients lowestCoefficients{0.7, 0, 0, -0.5, -0.3};
    static constexpr Coefficients highestCoefficients{1.02, 0.5, 0.5, 0, 0.3};
    // 50 on the diagonal, 0 elsewhere, row-major.
    static Covariance initialCovariance();

    // Normalises every field: coefficients other than five finite numbers become the defaults, each
    // clamped to its range otherwise; a covariance other than 25 finite numbers becomes the initial one,
    // each entry clamped to ±1e6 otherwise with diagonal entries of at most 1e-6 raised to 1e-6; the count
    // is brought within 0...10^7; a non-finite error becomes 100 and a finite one 0...100; a non-finite
    // interval becomes 2 s and a finite one 0.5...10 s. The version is always 1, whatever is given.
    AdaptiveThermalModelSnapshot(std::uint16_t version, std::span<const double> coefficients,
                                 std::span<const double> covariance, std::int64_t observationCount,
                                 double meanAbsoluteErrorCelsius, double sampleIntervalSeconds);

    // The model before any observation: default coefficients, the initial covariance, count 0, error 0,
    // interval 2 s.
    static AdaptiveThermalModelSnapshot fresh();

    std::uint16_t version() const { return currentVersion; }
    const Coefficients& coefficients() const { return coefficients_; }
    // Row-major: entry (r, c) at r × 5 + c.
    const Covariance& covariance() const { return covariance_; }
    std::int64_t observationCount() const { return observationCount_; }
    double meanAbsoluteErrorCelsius() const { return meanAbsoluteErrorCelsius_; }
    double sampleIntervalSeconds() const { return sampleIntervalSeconds_; }

    bool operator==(const AdaptiveThermalModelSnapshot& other) const = default;

private:
    Coefficients coefficients_;
    Covariance covariance_;
    std::int64_t observationCount_;
    double meanAbsoluteErrorCelsius_;
    double sampleIntervalSeconds_;
};

class Decoder;

// Keys "version", "coefficients", "covariance", "observationCount", "meanAbsoluteErrorCelsius",
// "sampleIntervalSeconds". Decoding requires all but "version" (whose value is not read), refuses a
// number that is not finite, whatever document it comes from, and then normalises.
void encodeValue(CodingValue& out, const AdaptiveThermalModelSnapshot& snapshot);
AdaptiveThermalModelSnapshot decodeValue(const Decoder& in, As<AdaptiveThermalModelSnapshot>);

} // namespace orvella
