// The temperature span over which a built-in curve rises from no extra cooling to full cooling.
#pragma once

#include <Platform/Coding/Decoder.hpp>
#include <Platform/Coding/Encoder.hpp>

namespace orvella {

struct CoolingTemperatureBand {
    double lowerCelsius = 0;
    double upperCelsius = 0;

    friend bool operator==(const CoolingTemperatureBand&, const CoolingTemperatureBand&) = default;
};

void encodeValue(CodingValue& out, const CoolingTemperatureBand& band);
CoolingTemperatureBand decodeValue(const Decoder& in, As<CoolingTemperatureBand>);

} // namespace orvella
