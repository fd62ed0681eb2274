// Equality and keyed coding of the agent's health.
#include <AppAgentContracts/AgentHealth.hpp>
#include <Platform/Text/Text.hpp>

namespace orvella {

// Version and revision must match exactly; only the state is compared as text. Its bytes are
// checked first, and canonical equivalence only when they differ.
bool operator==(const AgentHealth& a, const AgentHealth& b) {
    return a.protocolVersion == b.protocolVersion && a.latestRevision == b.latestRevision &&
           (a.state == b.state || text::canonicallyEqual(a.state, b.state));
}

void encodeValue(CodingValue& out, const AgentHealth& health) {
    KeyedEncoder encoder(out);
    encoder.encode("protocolVersion", health.protocolVersion);
    encoder.encode("state", health.state);
    encoder.encode("latestRevision", health.latestRevision);
}

// Each field is decoded in its own statement, in the order the fields are encoded, before the
// aggregate is built. The state is moved in rather than copied.
AgentHealth decodeValue(const Decoder& in, As<AgentHealth>) {
    const KeyedDecoder decoder(in);
    auto protocolVersion = decoder.decode<ProtocolVersion>("protocolVersion");
    auto state = decoder.decode<std::string>("state");
    auto latestRevision = decoder.decode<std::uint64_t>("latestRevision");
    return AgentHealth{
        .protocolVersion = protocolVersion, .state = std::move(state), .latestRevision = latestRevision};
}

} // namespace orvella
