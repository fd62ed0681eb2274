// One fan's reading in one sampling pass.
#pragma once

#include <DomainModels/Measurement.hpp>
#include <Platform/Coding/CodingValue.hpp>
#include <cstdint>

namespace orvella {

struct FanReading {
    // Zero-based index as the fan controller numbers it; shown to the user as id + 1.
    std::int64_t id = 0;
    Measurement<double> actualRPM;
    Measurement<double> minimumRPM;
    Measurement<double> maximumRPM;

    bool operator==(const FanReading& other) const = default;
};

class Decoder;

void encodeValue(CodingValue& out, const FanReading& reading);
FanReading decodeValue(const Decoder& in, As<FanReading>);

} // namespace orvella
