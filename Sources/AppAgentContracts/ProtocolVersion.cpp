// Keyed coding of the protocol version.
#include <AppAgentContracts/ProtocolVersion.hpp>

namespace orvella {

// Writes major and minor under their own keys; decodeValue below reads the same two keys back, so
// a key renamed here must be renamed there.
void encodeValue(CodingValue& out, const ProtocolVersion& version) {
    KeyedEncoder encoder(out);
    encoder.encode("major", version.major);
    encoder.encode("minor", version.minor);
}

ProtocolVersion decodeValue(const Decoder& in, As<ProtocolVersion>) {
    const KeyedDecoder decoder(in);
    // Both numbers are read as 16-bit values, matching the struct's fields.
    const auto major = decoder.decode<std::uint16_t>("major");
    const auto minor = decoder.decode<std::uint16_t>("minor");
    return ProtocolVersion{.major = major, .minor = minor};
}

} // namespace orvella
