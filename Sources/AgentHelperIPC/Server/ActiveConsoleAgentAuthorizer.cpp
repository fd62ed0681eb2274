// The helper's admission rule: the console user's own processes only.
#include <AgentHelperIPC/Server/ActiveConsoleAgentAuthorizer.hpp>
#include <Platform/ConsoleUser/LogindConsoleUserSource.hpp>

namespace orvella {

// Delegates with a login-manager source of the console user.
ActiveConsoleAgentAuthorizer::ActiveConsoleAgentAuthorizer()
    : ActiveConsoleAgentAuthorizer(std::make_shared<LogindConsoleUserSource>()) {}

ActiveConsoleAgentAuthorizer::ActiveConsoleAgentAuthorizer(
    std::shared_ptr<const ConsoleUserSource> consoleUsers)
    : consoleUsers_(std::move(consoleUsers)) {}

bool ActiveConsoleAgentAuthorizer::permits(const AgentHelperPeerIdentity& peer) const {
    // Rejects process identifiers of 0 and below. When permittedUser is empty, the comparison is
    // false for any user identifier, so nobody is admitted.
    return peer.processIdentifier >= 1 && permittedUser() == peer.effectiveUserIdentifier;
}

std::optional<std::uint32_t> ActiveConsoleAgentAuthorizer::permittedUser() const {
    const auto console = consoleUsers_->currentConsoleUser();
    // A console user with identifier 0 is refused, so root at the console admits nobody.
    if (!console || console->name.empty() || console->name == loginWindowUserName ||
        console->userIdentifier == 0) {
        return std::nullopt;
    }
    return console->userIdentifier;
}

} // namespace orvella
