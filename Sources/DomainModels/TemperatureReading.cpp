/*
 * Compares and codes TemperatureReading. The two strings compare through text::canonicallyEqual
 * rather than byte for byte, and the record is stored under the keys id, label and celsius.
 */
#include <DomainModels/TemperatureReading.hpp>
#include <Platform/Coding/Decoder.hpp>
#include <Platform/Coding/Encoder.hpp>
#include <Platform/Text/Text.hpp>

namespace orvella {

bool TemperatureReading::operator==(const TemperatureReading& other) const {
    return text::canonicallyEqual(id, other.id) && text::canonicallyEqual(label, other.label) &&
           celsius == other.celsius;
}

void encodeValue(CodingValue& out, const TemperatureReading& reading) {
    KeyedEncoder object(out);
    object.encode("id", reading.id);
    object.encode("label", reading.label);
    object.encode("celsius", reading.celsius);
}

// id and label are read into locals first, so the keys are read in the order encodeValue writes
// them, with celsius last.
TemperatureReading decodeValue(const Decoder& in, As<TemperatureReading>) {
    const KeyedDecoder object(in);
    auto id = object.decode<std::string>("id");
    auto label = object.decode<std::string>("label");
    return TemperatureReading{.id = std::move(id),
                              .label = std::move(label),
                              .celsius = object.decode<Measurement<double>>("celsius")};
}

} // namespace orvella
