// The one call both ends of the agent-helper link speak, and what both ends set on its connections.
#pragma once

#include <AgentHelperIPC/AgentHelperTransportErrorCode.hpp>
#include <Platform/IPC/IpcConnection.hpp>
#include <Platform/IPC/IpcError.hpp>
#include <Platform/IPC/IpcPerforming.hpp>
#include <Platform/IPC/IpcServiceName.hpp>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace orvella {

// perform(request frame, reply): the reply carries a response frame, or no bytes and an error.
using AgentHelperXPCProtocol = IpcPerforming;

// Frames are at most 1024 bytes; the cap leaves room above it so that an oversized frame still reaches the
// frame codec and is reported as too large, while nothing near a large allocation is ever read.
inline constexpr IpcConnectionOptions agentHelperConnectionOptions{4096};

// The helper's listener: the same frames; an agent needs one or two connections (four leave room for one
// being replaced), and an agent that holds a session renews it well within its longest lease (50.4 s), so a
// connection silent for two minutes holds nothing worth keeping.
inline constexpr IpcConnectionOptions agentHelperListenerOptions{
    .maximumInboundBodyBytes = 4096,
    .maximumConnectionsPerUser = 4,
    .idleDeadline = std::chrono::minutes{2},
};

// The helper's privileged service, named by the helper's identifier.
IpcServiceName agentHelperServiceName();

// A transport error as it travels in a reply.
IpcError agentHelperIpcError(const AgentHelperTransportErrorCode& code);

// The connection check for a peer that must meet a code requirement text. Toward a privileged service the
// socket's root-only folder also vouches for a root peer whose program this process cannot read. With a
// required executable the peer must run that very file.
IpcPeerCheck agentHelperPeerCheck(std::string requirementText, bool endpointInRootOnlyFolder,
                                  std::optional<std::filesystem::path> requiredExecutable = std::nullopt);

} // namespace orvella
