// Payload bytes of response frames: a tag per result case, a code per enumeration without fields
// (position plus one, 0 never valid), nested grants, receipts and restorations.
#pragma once

#include <AgentHelperIPC/AgentHelperWirePrimitives.hpp>
#include <AgentHelperIPC/AgentHelperWireResponse.hpp>
#include <span>

namespace orvella {

struct AgentHelperResponsePayloadCodec {
    // Cannot fail; the health payload carries the snapshot's own protocol version.
    AgentHelperBytes encode(const AgentHelperWireResponse& response) const;
    // The same, appended to a frame being written.
    void encode(const AgentHelperWireResponse& response, AgentHelperWireWriter& writer) const;
    // The operation picks the case. Throws AgentHelperTransportErrorCode (always malformedPayload).
    AgentHelperWireResponse decode(AgentHelperWireOperation operation,
                                   std::span<const std::uint8_t> payload) const;

    // Code maps shared by the decoder: a code byte to its case, or malformedPayload.
    static SessionAcquisitionRejection acquisitionRejection(std::uint8_t code);
    static UpdateControlRejection updateRejection(std::uint8_t code);
    static ControlApplyFailureReason controlApplyFailure(std::uint8_t code);
};

} // namespace orvella
