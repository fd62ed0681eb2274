// Normalisation and coding of the adaptive model.
#include <Platform/Coding/Decoder.hpp>
#include <Platform/Coding/Encoder.hpp>
#include <RuntimePrimitives/Clamping.hpp>
#include <ThermalCore/AdaptiveThermalModelSnapshot.hpp>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace orvella {
namespace {

using Snapshot = AdaptiveThermalModelSnapshot;

// Returns true for an empty span, so an empty list passes this test and is caught only by the size
// checks below.
bool allFinite(std::span<const double> values) {
    return std::all_of(values.begin(), values.end(), [](double value) { return std::isfinite(value); });
}

// All or nothing: a wrong length or any non-finite entry replaces the whole vector with the
// defaults instead of repairing single entries. Otherwise each entry is clamped to its own bounds,
// so θ0 = 1.1 becomes 1.02 and θ3 = 0.2 becomes 0.
Snapshot::Coefficients normalizedCoefficients(std::span<const double> coefficients) {
    if (coefficients.size() != Snapshot::coefficientCount || !allFinite(coefficients)) {
        return Snapshot::defaultCoefficients;
    }
    Snapshot::Coefficients result{};
    for (std::size_t i = 0; i < Snapshot::coefficientCount; ++i) {
        result[i] =
            clamped(coefficients[i], Snapshot::lowestCoefficients[i], Snapshot::highestCoefficients[i]);
    }
    return result;
}

// A wrong size or any non-finite entry gives back the initial covariance, with 50 on the diagonal.
// Otherwise each entry is clamped to ±1e6, so 2e6 becomes 1e6.
Snapshot::Covariance normalizedCovariance(std::span<const double> covariance) {
    if (covariance.size() != Snapshot::covarianceCount || !allFinite(covariance)) {
        return Snapshot::initialCovariance();
    }
    Snapshot::Covariance result{};
    for (std::size_t i = 0; i < Snapshot::covarianceCount; ++i) {
        double entry = clamped(covariance[i], -Snapshot::covarianceLimit, Snapshot::covarianceLimit);
        // Row-major index i is row i / 5 and column i % 5. For example, i = 12 is (2, 2) on the
        // diagonal, while i = 7 is (1, 2) off it.
        const bool diagonal = i % Snapshot::coefficientCount == i / Snapshot::coefficientCount;
        // This guarantees every diagonal entry is at least 1e-6, so a zero or negative variance
        // never survives. Off-diagonal entries get only the ±1e6 clamp.
        if (diagonal && entry <= Snapshot::smallestCovarianceDiagonal) {
            entry = Snapshot::smallestCovarianceDiagonal;
        }
        result[i] = entry;
    }
    return result;
}

// A stored number that is not finite means the stored model is not one this program wrote.
double finiteNumber(const Decoder& in) {
    // A non-finite value is handed to dataCorrupted rather than normalised. This is unlike the
    // constructor, which silently replaces non-finite fields.
    const double value = in.decode<double>();
    if (!std::isfinite(value)) {
        in.dataCorrupted("Number is not representable as a finite value.");
    }
    return value;
}

// The array length is not checked here. A list of the wrong length decodes fine and is replaced by
// the defaults in the constructor. Each element is decoded through element(i, …), so a bad entry
// is reported against its index.
std::vector<double> finiteNumbers(const Decoder& in) {
    if (in.value().kind() != CodingValue::Kind::array) {
        in.typeMismatch("Array<Any>");
    }
    const auto& array = in.value().array();
    std::vector<double> numbers;
    numbers.reserve(array.size());
    for (std::size_t i = 0; i < array.size(); ++i) {
        numbers.push_back(finiteNumber(in.element(i, array[i])));
    }
    return numbers;
}

} // namespace

// Writes 50 at indices 0, 6, 12, 18 and 24, which are i × 5 + i; every other entry stays 0.
Snapshot::Covariance AdaptiveThermalModelSnapshot::initialCovariance() {
    Covariance covariance{};
    for (std::size_t i = 0; i < coefficientCount; ++i) {
        covariance[i * coefficientCount + i] = initialCovarianceDiagonal;
    }
    return covariance;
}

// The version argument is unnamed and never read; version() always reports currentVersion.
AdaptiveThermalModelSnapshot::AdaptiveThermalModelSnapshot(
    std::uint16_t, std::span<const double> coefficients, std::span<const double> covariance,
    std::int64_t observationCount, double meanAbsoluteErrorCelsius, double sampleIntervalSeconds)
    : coefficients_(normalizedCoefficients(coefficients)), covariance_(normalizedCovariance(covariance)),
      observationCount_(std::clamp<std::int64_t>(observationCount, 0, maximumObservationCount)),
      meanAbsoluteErrorCelsius_(std::isfinite(meanAbsoluteErrorCelsius)
                                    ? clamped(meanAbsoluteErrorCelsius, 0.0, maximumMeanAbsoluteErrorCelsius)
                                    : maximumMeanAbsoluteErrorCelsius),
      sampleIntervalSeconds_(
          std::isfinite(sampleIntervalSeconds)
              ? clamped(sampleIntervalSeconds, minimumSampleIntervalSeconds, maximumSampleIntervalSeconds)
              : defaultSampleIntervalSeconds) {}

// Goes through the normalising constructor like every other snapshot.
AdaptiveThermalModelSnapshot AdaptiveThermalModelSnapshot::fresh() {
    const Covariance covariance = initialCovariance();
    return AdaptiveThermalModelSnapshot(currentVersion, defaultCoefficients, covariance, 0, 0,
                                        defaultSampleIntervalSeconds);
}

// Both arrays are written as flat lists, the covariance in row-major order, so decoding reads them
// back in the same layout.
void encodeValue(CodingValue& out, const AdaptiveThermalModelSnapshot& snapshot) {
    KeyedEncoder encoder(out);
    encoder.encode("version", snapshot.version());
    encoder.encode("coefficients",
                   std::vector<double>(snapshot.coefficients().begin(), snapshot.coefficients().end()));
    encoder.encode("covariance",
                   std::vector<double>(snapshot.covariance().begin(), snapshot.covariance().end()));
    encoder.encode("observationCount", snapshot.observationCount());
    encoder.encode("meanAbsoluteErrorCelsius", snapshot.meanAbsoluteErrorCelsius());
    encoder.encode("sampleIntervalSeconds", snapshot.sampleIntervalSeconds());
}

AdaptiveThermalModelSnapshot decodeValue(const Decoder& in, As<AdaptiveThermalModelSnapshot>) {
    const KeyedDecoder decoder(in);
    const std::vector<double> coefficients = finiteNumbers(decoder.required("coefficients"));
    const std::vector<double> covariance = finiteNumbers(decoder.required("covariance"));
    // Read as an integer without a finiteness check; the constructor still clamps it to 0...10^7.
    const auto observationCount = decoder.decode<std::int64_t>("observationCount");
    const double meanAbsoluteError = finiteNumber(decoder.required("meanAbsoluteErrorCelsius"));
    const double sampleInterval = finiteNumber(decoder.required("sampleIntervalSeconds"));
    // A stored model with, say, four coefficients decodes without error here and ends up with the
    // default coefficients.
    return AdaptiveThermalModelSnapshot(AdaptiveThermalModelSnapshot::currentVersion, coefficients,
                                        covariance, observationCount, meanAbsoluteError, sampleInterval);
}

} // namespace orvella
