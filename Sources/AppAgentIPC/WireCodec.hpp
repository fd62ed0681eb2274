// Turns app-agent envelopes into binary property lists and back, with the byte budgets and the
// protocol-version rule, for both ends of the link. Each message is exactly one property list; there
// is no further framing.
#pragma once

#include <AppAgentContracts/AgentRequest.hpp>
#include <AppAgentContracts/AgentResponse.hpp>
#include <AppAgentContracts/WireEnvelope.hpp>
#include <AppAgentIPC/WireCodecError.hpp>
#include <cstdint>
#include <span>
#include <vector>

namespace orvella {

// Stateless; failures throw WireCodecError, except encoder errors (EncodingError), which pass unchanged.
// Oversized input is refused before a byte of it is parsed; outgoing messages are measured after
// encoding. The version is checked only when decoding, after the whole envelope was read.
struct WireCodec {
    std::vector<std::uint8_t> encodeRequest(const WireEnvelope<AgentRequest>& envelope) const;
    WireEnvelope<AgentRequest> decodeRequest(std::span<const std::uint8_t> bytes) const;
    std::vector<std::uint8_t> encodeResponse(const WireEnvelope<AgentResponse>& envelope) const;
    WireEnvelope<AgentResponse> decodeResponse(std::span<const std::uint8_t> bytes) const;
};

} // namespace orvella
