/*
 * Codes a host sample as a keyed object with nine keys, one per field. It builds the sample back
 * in a single braced initialiser. Every key is read with plain decode and none has a default.
 * Empty temperature or fan lists are still written under their keys.
 */
#include <DomainModels/HostSample.hpp>
#include <Platform/Coding/Decoder.hpp>
#include <Platform/Coding/Encoder.hpp>

namespace orvella {

// Nested values go through their own encodeValue overloads: the measurements, the thermal state,
// and each temperature and fan reading.
void encodeValue(CodingValue& out, const HostSample& sample) {
    KeyedEncoder object(out);
    object.encode("timestamp", sample.timestamp);
    object.encode("wallTime", sample.wallTime);
    object.encode("cpuUsage", sample.cpuUsage);
    object.encode("memoryUsedBytes", sample.memoryUsedBytes);
    object.encode("memoryTotalBytes", sample.memoryTotalBytes);
    object.encode("loadAverage1Minute", sample.loadAverage1Minute);
    object.encode("thermalState", sample.thermalState);
    object.encode("temperatures", sample.temperatures);
    object.encode("fans", sample.fans);
}

HostSample decodeValue(const Decoder& in, As<HostSample>) {
    const KeyedDecoder object(in);
    // Braced initialisation evaluates in order, so keys are read in field order.
    return HostSample{
        .timestamp = object.decode<MonotonicInstant>("timestamp"),
        .wallTime = object.decode<Date>("wallTime"),
        .cpuUsage = object.decode<Measurement<double>>("cpuUsage"),
        .memoryUsedBytes = object.decode<Measurement<std::uint64_t>>("memoryUsedBytes"),
        .memoryTotalBytes = object.decode<std::uint64_t>("memoryTotalBytes"),
        .loadAverage1Minute = object.decode<Measurement<double>>("loadAverage1Minute"),
        .thermalState = object.decode<ProductThermalState>("thermalState"),
        .temperatures = object.decode<std::vector<TemperatureReading>>("temperatures"),
        .fans = object.decode<std::vector<FanReading>>("fans"),
    };
}

} // namespace orvella
