/*
 * Checks that ThermalForecast equality covers every field with IEEE doubles, and that purpose raw
 * values map both ways and match case exactly.
 */
#include <DomainModels/ThermalForecast.hpp>
#include <functional>
#include <gtest/gtest.h>
#include <limits>

namespace orvella::thermal_forecast_tests {
namespace {

ThermalForecast sampleForecast() {
    return ThermalForecast{.purpose = ForecastPurpose::noActionRisk,
                           .horizonSeconds = 60,
                           .medianCelsius = 71.5,
                           .upperCelsius = 74.0,
                           .quality = MeasurementQuality::estimated,
                           .assumption = "Shadow RC model; current load held constant"};
}

// Each lambda changes one field. An empty median and a NaN median both differ from 71.5, while a
// median of -0.0 equals one of 0.0.
TEST(ThermalForecastTest, EqualityComparesEveryField) {
    EXPECT_EQ(sampleForecast(), sampleForecast());
    const std::function<void(ThermalForecast&)> changes[] = {
        [](ThermalForecast& f) { f.purpose = ForecastPurpose::displayOutcome; },
        [](ThermalForecast& f) { f.horizonSeconds = 90; },
        [](ThermalForecast& f) { f.medianCelsius.reset(); },
        [](ThermalForecast& f) { f.upperCelsius = 74.5; },
        [](ThermalForecast& f) { f.quality = MeasurementQuality::good; },
        [](ThermalForecast& f) { f.assumption = "RC model"; },
        [](ThermalForecast& f) { f.medianCelsius = std::numeric_limits<double>::quiet_NaN(); },
    };
    for (std::size_t i = 0; i < std::size(changes); ++i) {
        auto changed = sampleForecast();
        changes[i](changed);
        EXPECT_NE(sampleForecast(), changed) << "change " << i;
    }
    auto negativeZero = sampleForecast();
    negativeZero.medianCelsius = -0.0;
    auto zero = sampleForecast();
    zero.medianCelsius = 0.0;
    EXPECT_EQ(negativeZero, zero);
}

// The raw value round trip is case-sensitive, so "NoActionRisk" maps to no purpose.
TEST(ThermalForecastTest, PurposeRawValues) {
    EXPECT_EQ(rawValue(ForecastPurpose::displayOutcome), "displayOutcome");
    EXPECT_EQ(forecastPurposeFromRawValue("noActionRisk"), ForecastPurpose::noActionRisk);
    EXPECT_EQ(forecastPurposeFromRawValue("NoActionRisk"), std::nullopt);
}

} // namespace
} // namespace orvella::thermal_forecast_tests
