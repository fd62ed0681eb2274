// The object the helper exports on each admitted connection: decodes a request frame, routes it and
// answers with the response frame or a transport error.
#pragma once

#include <AgentHelperIPC/AgentHelperWireCodec.hpp>
#include <AgentHelperIPC/AgentHelperXPCProtocol.hpp>
#include <AgentHelperIPC/Server/AgentHelperRequestRouter.hpp>
#include <memory>

namespace orvella {

class AgentHelperXPCService final : public AgentHelperXPCProtocol {
public:
    AgentHelperXPCService(UUID connectionID, std::shared_ptr<AgentHelperRequestRouter> router,
                          AgentHelperWireCodec codec = {});

    const UUID& connectionID() const { return connectionID_; }

    // Replies exactly once, before it returns: the response frame, or no bytes and the transport error
    // (malformedPayload for any other failure). The connection stays open either way.
    void perform(IpcBytes request, IpcReplyHandler reply) override;

private:
    UUID connectionID_;
    std::shared_ptr<AgentHelperRequestRouter> router_;
    AgentHelperWireCodec codec_;
};

} // namespace orvella
