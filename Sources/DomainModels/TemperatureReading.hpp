// One temperature sensor's reading in one sampling pass.
#pragma once

#include <DomainModels/Measurement.hpp>
#include <Platform/Coding/CodingValue.hpp>
#include <string>

namespace orvella {

struct TemperatureReading {
    // The sensor's four-character controller key: one reading per sensor in a sample.
    std::string id;
    std::string label;
    Measurement<double> celsius;

    bool operator==(const TemperatureReading& other) const;
};

class Decoder;

void encodeValue(CodingValue& out, const TemperatureReading& reading);
TemperatureReading decodeValue(const Decoder& in, As<TemperatureReading>);

} // namespace orvella
