// The admission of the app's connections.
#include <AgentRuntime/AgentServiceListener.hpp>
#include <utility>

namespace orvella {

IpcPeerCheck agentServicePeerPreCheck(uid_t agentUser) {
    return [agentUser](const IpcPeerCredentials& peer) {
        return peer.userIdentifier == agentUser ? IpcAdmission::admit : IpcAdmission::refuse;
    };
}

AgentListenerDelegate::AgentListenerDelegate(std::shared_ptr<AgentXPCService> service)
    : service_(std::move(service)) {}

bool AgentListenerDelegate::shouldAcceptNewConnection(const std::shared_ptr<IpcConnection>& connection) {
    connection->setExportedObject(service_);
    connection->activate();
    return true;
}

std::shared_ptr<IpcListener> makeAgentServiceListener(IpcConnectionFactory& factory,
                                                      std::shared_ptr<AgentXPCService> service,
                                                      AgentServiceListenerOptions options) {
    auto listener = factory.makeListener(options.service, options.connection);
    listener->setPeerPreCheck(agentServicePeerPreCheck(options.agentUser));
    listener->setPeerRequirement(
        [requirement = std::move(options.peerRequirement),
         checker = std::move(options.requirementChecker)](const IpcPeerCredentials& peer) {
            const PeerProcess process{.processIdentifier = peer.processIdentifier,
                                      .effectiveUserIdentifier = peer.userIdentifier,
                                      .pidfd = peer.pidfd};
            return checker->check(requirement, process) == PeerCheckOutcome::admitted ? IpcAdmission::admit
                                                                                      : IpcAdmission::refuse;
        });
    listener->setDelegate(std::make_shared<AgentListenerDelegate>(std::move(service)));
    return listener;
}

} // namespace orvella
