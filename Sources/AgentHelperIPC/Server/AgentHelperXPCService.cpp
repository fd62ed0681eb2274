// One request of one connection, from frame to frame.
#include <AgentHelperIPC/Server/AgentHelperXPCService.hpp>

namespace orvella {

AgentHelperXPCService::AgentHelperXPCService(UUID connectionID,
                                             std::shared_ptr<AgentHelperRequestRouter> router,
                                             AgentHelperWireCodec codec)
    : connectionID_(connectionID), router_(std::move(router)), codec_(std::move(codec)) {}

// Decoding, routing and encoding share one try, so a throw at any stage produces one error reply.
// The replies are sent outside the try, so a throw from reply itself is never caught and answered
// a second time.
void AgentHelperXPCService::perform(IpcBytes request, IpcReplyHandler reply) {
    IpcBytes response;
    try {
        const auto decoded = codec_.decodeRequest(request);
        const auto routed = router_->route(decoded.payload, connectionID_);
        response = codec_.encodeResponse(routed, decoded.requestID, AgentHelperProtocolVersion::current);
    } catch (const AgentHelperTransportErrorCode& code) {
        reply(std::nullopt, agentHelperIpcError(code));
        return;
    } catch (const std::exception&) {
        reply(std::nullopt, agentHelperIpcError(AgentHelperTransportErrorCode::malformedPayload));
        return;
    }
    reply(std::move(response), std::nullopt);
}

} // namespace orvella
