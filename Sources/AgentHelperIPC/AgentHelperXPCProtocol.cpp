// Settings shared by the agent's client and the helper's server.
#include <AgentHelperIPC/AgentHelperSecurityConfiguration.hpp>
#include <AgentHelperIPC/AgentHelperXPCProtocol.hpp>
#include <Platform/CodeIdentity/CodeRequirementChecker.hpp>
#include <stdexcept>
#include <unistd.h>

namespace orvella {

// The name is built with the privileged scope; make yields nothing when the identifier is not a
// valid service name, and then a logic_error is thrown instead of returning an empty name.
IpcServiceName agentHelperServiceName() {
    const auto service = IpcServiceName::make(AgentHelperSecurityConfiguration::helperMachServiceName(),
                                              IpcServiceScope::privileged);
    if (!service) {
        // The build refuses identifiers outside the service-name alphabet, so this cannot happen.
        throw std::logic_error("the helper's identifier is not a service name");
    }
    return *service;
}

// The transport code's NSError-shaped value is copied once into a local, and its domain and
// description are moved out of that local into the IpcError along with its numeric code.
IpcError agentHelperIpcError(const AgentHelperTransportErrorCode& code) {
    auto error = code.nsError();
    return IpcError{std::move(error.domain), error.code, std::move(error.localizedDescription)};
}

// The returned check owns the requirement text, the folder flag and a single checker, which is
// built when the check is made, with this process's effective user id read once at that time.
IpcPeerCheck agentHelperPeerCheck(std::string requirementText, bool endpointInRootOnlyFolder,
                                  std::optional<std::filesystem::path> requiredExecutable) {
    return [requirementText = std::move(requirementText), endpointInRootOnlyFolder,
            checker =
                ProcessCodeRequirementChecker{
                    ::geteuid(), PeerCheckHardening{.requiredExecutable = std::move(requiredExecutable)}}](
               const IpcPeerCredentials& peer) {
        // Each peer is described from its credentials, including its pidfd, together with the
        // folder flag fixed when the check was made.
        const PeerProcess process{.processIdentifier = peer.processIdentifier,
                                  .effectiveUserIdentifier = peer.userIdentifier,
                                  .pidfd = peer.pidfd,
                                  .endpointInRootOnlyFolder = endpointInRootOnlyFolder};
        const auto outcome = checker.check(requirementText, process);
        // Only an admitted outcome admits; any other outcome refuses with its raw value and reason
        // text.
        return outcome == PeerCheckOutcome::admitted
                   ? IpcAdmission::admit
                   : IpcAdmission::refusal(rawValue(outcome), reasonText(outcome));
    };
}

} // namespace orvella
