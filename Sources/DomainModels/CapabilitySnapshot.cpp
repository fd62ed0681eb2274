/*
 * Equality, encoding and decoding for CapabilitySnapshot. Equality compares all six fields, but
 * compares the registry digest with text::canonicallyEqual and not byte by byte. The encoder
 * writes the six fields under fixed keys, and the decoder reads the same keys back, so a key
 * renamed on one side must be renamed on the other.
 */
#include <DomainModels/CapabilitySnapshot.hpp>
#include <Platform/Coding/Decoder.hpp>
#include <Platform/Coding/Encoder.hpp>
#include <Platform/Text/Text.hpp>

namespace orvella {

bool CapabilitySnapshot::operator==(const CapabilitySnapshot& other) const {
    // registryDigest goes through text::canonicallyEqual; each other field uses its own
    // operator==.
    return hardware == other.hardware && operatingSystem == other.operatingSystem &&
           cooling == other.cooling && generatedAt == other.generatedAt &&
           text::canonicallyEqual(registryDigest, other.registryDigest) &&
           agentConnected == other.agentConnected;
}

void encodeValue(CodingValue& out, const CapabilitySnapshot& snapshot) {
    KeyedEncoder object(out);
    object.encode("hardware", snapshot.hardware);
    object.encode("operatingSystem", snapshot.operatingSystem);
    object.encode("cooling", snapshot.cooling);
    object.encode("generatedAt", snapshot.generatedAt);
    object.encode("registryDigest", snapshot.registryDigest);
    object.encode("agentConnected", snapshot.agentConnected);
}

// Fields are decoded into locals first and then moved into the designated initializer, so the
// result is built once, from fully decoded values.
CapabilitySnapshot decodeValue(const Decoder& in, As<CapabilitySnapshot>) {
    const KeyedDecoder object(in);
    auto hardware = object.decode<HardwareIdentity>("hardware");
    auto operatingSystem = object.decode<OperatingSystemIdentity>("operatingSystem");
    auto cooling = object.decode<CoolingCapability>("cooling");
    const auto generatedAt = object.decode<MonotonicInstant>("generatedAt");
    auto registryDigest = object.decode<std::string>("registryDigest");
    const bool agentConnected = object.decode<bool>("agentConnected");
    return CapabilitySnapshot{.hardware = std::move(hardware),
                              .operatingSystem = std::move(operatingSystem),
                              .cooling = std::move(cooling),
                              .generatedAt = generatedAt,
                              .registryDigest = std::move(registryDigest),
                              .agentConnected = agentConnected};
}

} // namespace orvella
