// What one sampling pass knows about the whole machine.
#pragma once

#include <DomainModels/FanReading.hpp>
#include <DomainModels/Measurement.hpp>
#include <DomainModels/ProductThermalState.hpp>
#include <DomainModels/TemperatureReading.hpp>
#include <Platform/Coding/CodingValue.hpp>
#include <Platform/Coding/Date.hpp>
#include <RuntimePrimitives/MonotonicInstant.hpp>
#include <cstdint>
#include <vector>

namespace orvella {

struct HostSample {
    MonotonicInstant timestamp{0};
    Date wallTime;
    // Share of all CPU time that was busy since the previous pass, 0...1.
    Measurement<double> cpuUsage;
    Measurement<std::uint64_t> memoryUsedBytes;
    std::uint64_t memoryTotalBytes = 0;
    Measurement<double> loadAverage1Minute;
    ProductThermalState thermalState = ProductThermalState::unavailable;
    // In the order read; may be empty.
    std::vector<TemperatureReading> temperatures;
    std::vector<FanReading> fans;

    bool operator==(const HostSample& other) const = default;
};

class Decoder;

void encodeValue(CodingValue& out, const HostSample& sample);
HostSample decodeValue(const Decoder& in, As<HostSample>);

} // namespace orvella
