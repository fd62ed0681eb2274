// The admission of the app's connections.
#include <AgentRuntime/AgentServiceListener.hpp>
#include <Platform/Paths/Paths.hpp>
#include <utility>

namespace orvella {
namespace {

// Carries the three peer credentials a code-requirement check reads; the peer's user identifier is
// passed on as the process's effective user identifier.
PeerProcess peerProcessOf(const IpcPeerCredentials& peer) {
    return PeerProcess{.processIdentifier = peer.processIdentifier,
                       .effectiveUserIdentifier = peer.userIdentifier,
                       .pidfd = peer.pidfd};
}

// Only the admitted outcome lets the peer in. Every other outcome becomes a refusal carrying that
// outcome's raw value as its code and its reason text, so each refusal names the rule that turned
// the peer away.
IpcAdmission admissionOf(PeerCheckOutcome outcome) {
    return outcome == PeerCheckOutcome::admitted
               ? IpcAdmission::admit
               : IpcAdmission::refusal(rawValue(outcome), reasonText(outcome));
}

} // namespace

// The known executable is derived from the bundle directory: a bundle directory B gives B/MacOS
// plus the app's file name. When no bundle directory is found, the hardening names no executable.
// The checker is bound to the agent's own effective user.
std::shared_ptr<const CodeRequirementChecking> installedAppChecker() {
    PeerCheckHardening hardening;
    if (const auto bundle = paths::bundleDirectory(); !bundle.empty()) {
        hardening.knownExecutable = bundle / "MacOS" / "Brisa";
    }
    return std::make_shared<ProcessCodeRequirementChecker>(::geteuid(), std::move(hardening));
}

// The user is captured by value, so this check needs only the credentials and no identity lookup.
// A peer of any other user, whatever its program, is refused as foreignUser.
IpcPeerCheck agentServicePeerPreCheck(uid_t agentUser) {
    return [agentUser](const IpcPeerCredentials& peer) {
        return peer.userIdentifier == agentUser
                   ? IpcAdmission::admit
                   : IpcAdmission::refusal(rawValue(PeerCheckOutcome::foreignUser),
                                           reasonText(PeerCheckOutcome::foreignUser));
    };
}

AgentListenerDelegate::AgentListenerDelegate(std::shared_ptr<AgentXPCService> service)
    : service_(std::move(service)) {}

// Always accepts, because admission was already decided by the listener's checks. The service is
// exported before activate, so the connection never runs without its exported object.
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
    // The requirement string and checker pointer are copied into the closure, so the check stays
    // usable after the options passed in are gone.
    listener->setPeerRequirement([requirement = options.peerRequirement,
                                  checker = options.requirementChecker](const IpcPeerCredentials& peer) {
        return admissionOf(checker->check(requirement, peerProcessOf(peer)));
    });
    // While checks of the user's own files are stuck, the installed app is still let in: its check asks no
    // filesystem a user serves.
    listener->setPeerPinnedCheck([requirement = options.peerRequirement,
                                  checker = options.requirementChecker](const IpcPeerCredentials& peer) {
        // An empty outcome means checks of this user are stuck and the peer is not the installed
        // app. That refusal uses a fixed code and text instead of a PeerCheckOutcome.
        const auto outcome = checker->checkPinned(requirement, peerProcessOf(peer));
        if (!outcome) {
            return IpcAdmission::refusal(
                "abandoned_check_limit_reached",
                "checks of this user are stuck and the peer is not the installed app");
        }
        return admissionOf(*outcome);
    });
    // The delegate is installed last and the listener is returned unactivated; the caller
    // activates it.
    listener->setDelegate(std::make_shared<AgentListenerDelegate>(std::move(service)));
    return listener;
}

} // namespace orvella
