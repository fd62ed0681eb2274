// Payload bytes of request frames: acquire 40, update 58, restore 1 or 17, release 16, health 0.
#pragma once

#include <AgentHelperIPC/AgentHelperWirePrimitives.hpp>
#include <AgentHelperIPC/AgentHelperWireRequest.hpp>
#include <cstddef>
#include <span>

namespace orvella {

struct AgentHelperRequestPayloadCodec {
    // The update's.
    static constexpr std::size_t largestPayloadBytes = 58;

    // Cannot fail: the contract values already hold every rule of the layouts.
    AgentHelperBytes encode(const AgentHelperWireRequest& request) const;
    // The same, appended to a frame being written.
    void encode(const AgentHelperWireRequest& request, AgentHelperWireWriter& writer) const;
    // Throws AgentHelperTransportErrorCode (always malformedPayload) for any fault, trailing bytes
    // included; contract values are rebuilt with their validating constructors.
    AgentHelperWireRequest decode(AgentHelperWireOperation operation,
                                  std::span<const std::uint8_t> payload) const;
};

} // namespace orvella
