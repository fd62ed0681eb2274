/*
 * Writes one fan reading as a keyed object holding its id and three RPM measurements, and reads it
 * back. Decoding takes the four keys in the order they are written, each through plain decode with
 * no default. It then moves the measurements into the struct.
 */
#include <DomainModels/FanReading.hpp>
#include <Platform/Coding/Decoder.hpp>
#include <Platform/Coding/Encoder.hpp>

namespace orvella {

void encodeValue(CodingValue& out, const FanReading& reading) {
    KeyedEncoder object(out);
    object.encode("id", reading.id);
    object.encode("actualRPM", reading.actualRPM);
    object.encode("minimumRPM", reading.minimumRPM);
    object.encode("maximumRPM", reading.maximumRPM);
}

FanReading decodeValue(const Decoder& in, As<FanReading>) {
    const KeyedDecoder object(in);
    const auto id = object.decode<std::int64_t>("id");
    auto actual = object.decode<Measurement<double>>("actualRPM");
    auto minimum = object.decode<Measurement<double>>("minimumRPM");
    auto maximum = object.decode<Measurement<double>>("maximumRPM");
    return FanReading{.id = id,
                      .actualRPM = std::move(actual),
                      .minimumRPM = std::move(minimum),
                      .maximumRPM = std::move(maximum)};
}

} // namespace orvella
