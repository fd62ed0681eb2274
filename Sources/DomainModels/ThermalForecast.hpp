// One temperature prediction for one horizon.
#pragma once

#include <DomainModels/Measurement.hpp>
#include <Platform/Coding/CodingValue.hpp>
#include <RuntimePrimitives/RawValueTable.hpp>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace orvella {

// displayOutcome: what the display forecaster expects; noActionRisk: the risk if nothing is done.
enum class ForecastPurpose { displayOutcome, noActionRisk };

inline constexpr EnumCaseTable<ForecastPurpose, std::string_view, 2> forecastPurposeCases{{
    {ForecastPurpose::displayOutcome, "displayOutcome"},
    {ForecastPurpose::noActionRisk, "noActionRisk"},
}};
static_assert(listsEveryCaseOnce(forecastPurposeCases));
inline constexpr std::array<ForecastPurpose, 2> allForecastPurposes = allCasesIn(forecastPurposeCases);

std::string_view rawValue(ForecastPurpose purpose);
std::optional<ForecastPurpose> forecastPurposeFromRawValue(std::string_view raw);

struct ThermalForecast {
    ForecastPurpose purpose = ForecastPurpose::displayOutcome;
    std::int64_t horizonSeconds = 0;
    // Both absent while the forecaster has nothing to say for this pass.
    std::optional<double> medianCelsius;
    std::optional<double> upperCelsius;
    MeasurementQuality quality = MeasurementQuality::unavailable;
    std::string assumption;

    bool operator==(const ThermalForecast& other) const;
};

class Decoder;

void encodeValue(CodingValue& out, ForecastPurpose purpose);
ForecastPurpose decodeValue(const Decoder& in, As<ForecastPurpose>);
void encodeValue(CodingValue& out, const ThermalForecast& forecast);
ThermalForecast decodeValue(const Decoder& in, As<ThermalForecast>);

} // namespace orvella
