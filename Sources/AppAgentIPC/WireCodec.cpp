// Budgets, version check and error mapping around the property-list coding of envelopes.
#include <AppAgentContracts/XPCWireBudget.hpp>
#include <AppAgentIPC/WireCodec.hpp>
#include <Platform/Coding/PropertyListCoder.hpp>
#include <stdexcept>

namespace orvella {

namespace {

// The whole envelope is encoded before its size is known, so an oversized message costs a full
// encoding and then throws oversizedPayload carrying the measured count and the budget; no bytes
// are returned.
template <class Payload>
std::vector<std::uint8_t> encodeEnvelope(const WireEnvelope<Payload>& envelope, std::size_t budget) {
    auto bytes = encodePropertyList(envelope);
    if (bytes.size() > budget) {
        throw WireCodecError::oversizedPayload(bytes.size(), budget);
    }
    return bytes;
}

template <class Payload>
WireEnvelope<Payload> decodeEnvelope(std::span<const std::uint8_t> bytes, std::size_t budget) {
    // Checked before any parsing, so input beyond the budget is never read: 5000 bytes against a
    // budget of 4096 throws oversizedPayload(5000, 4096) at once.
    if (bytes.size() > budget) {
        throw WireCodecError::oversizedPayload(bytes.size(), budget);
    }
    // An optional because the envelope is assigned inside the try block but used after it.
    std::optional<WireEnvelope<Payload>> envelope;
    try {
        envelope = decodePropertyList<WireEnvelope<Payload>>(bytes);
    } catch (const std::runtime_error&) {
        // Decoding errors and the records' own validation errors alike; which one is of no use to the peer.
        throw WireCodecError::malformedPayload();
    }
    // This runs only after a successful decode, so bytes that are both malformed and from another
    // version report malformedPayload, never incompatibleProtocol.
    if (!envelope->version.isCompatible(ProtocolVersion::current)) {
        throw WireCodecError::incompatibleProtocol();
    }
    return std::move(*envelope);
}

} // namespace

std::vector<std::uint8_t> WireCodec::encodeRequest(const WireEnvelope<AgentRequest>& envelope) const {
    return encodeEnvelope(envelope, XPCWireBudget::maximumRequestBytes);
}

// Requests and responses each have their own budget; the template argument chooses which payload
// type the decoder must find in the envelope.
WireEnvelope<AgentRequest> WireCodec::decodeRequest(std::span<const std::uint8_t> bytes) const {
    return decodeEnvelope<AgentRequest>(bytes, XPCWireBudget::maximumRequestBytes);
}

std::vector<std::uint8_t> WireCodec::encodeResponse(const WireEnvelope<AgentResponse>& envelope) const {
    return encodeEnvelope(envelope, XPCWireBudget::maximumResponseBytes);
}

WireEnvelope<AgentResponse> WireCodec::decodeResponse(std::span<const std::uint8_t> bytes) const {
    return decodeEnvelope<AgentResponse>(bytes, XPCWireBudget::maximumResponseBytes);
}

} // namespace orvella
