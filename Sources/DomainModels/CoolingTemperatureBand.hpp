// The temperature span over which a built-in curve rises from no extra cooling to full cooling.
#pragma once

namespace orvella {

struct CoolingTemperatureBand {
    double lowerCelsius = 0;
    double upperCelsius = 0;

    friend bool operator==(const CoolingTemperatureBand&, const CoolingTemperatureBand&) = default;
};

} // namespace orvella
