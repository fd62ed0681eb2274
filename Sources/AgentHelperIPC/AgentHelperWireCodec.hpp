// Agent-helper frames: "OVHC", version major and minor (u16 each), direction (1 request,
// 2 response), operation byte, 16-byte request identifier, u32 payload length N, then N payload
// bytes; big-endian, a 30-byte header, exactly 30 + N bytes, at most 1024 bytes in all.
#pragma once

#include <AgentHelperIPC/AgentHelperRequestPayloadCodec.hpp>
#include <AgentHelperIPC/AgentHelperResponsePayloadCodec.hpp>
#include <array>
#include <cstddef>
#include <span>

namespace orvella {

// Stateless; every failure throws one AgentHelperTransportErrorCode. It does not compare a
// response with the request it answers: that is the caller's business.
struct AgentHelperWireCodec {
    static constexpr std::size_t headerByteCount = 30;
    static constexpr std::array<std::uint8_t, 4> magic{'O', 'V', 'H', 'C'};

    AgentHelperRequestPayloadCodec requestPayloadCodec;
    AgentHelperResponsePayloadCodec responsePayloadCodec;

    AgentHelperBytes encodeRequest(const AgentHelperWireRequest& request, const UUID& requestID,
                                   AgentHelperProtocolVersion version) const;
    DecodedAgentHelperResponse decodeResponse(std::span<const std::uint8_t> frame) const;
    DecodedAgentHelperRequest decodeRequest(std::span<const std::uint8_t> frame) const;
    AgentHelperBytes encodeResponse(const AgentHelperWireResponse& response, const UUID& requestID,
                                    AgentHelperProtocolVersion version) const;
};

} // namespace orvella
