// The helper's admission rule: the console user's own processes only.
#include <AgentHelperIPC/Server/ActiveConsoleAgentAuthorizer.hpp>
#include <Platform/ConsoleUser/LogindConsoleUserSource.hpp>

namespace orvella {

ActiveConsoleAgentAuthorizer::ActiveConsoleAgentAuthorizer()
    : ActiveConsoleAgentAuthorizer(std::make_shared<LogindConsoleUserSource>()) {}

ActiveConsoleAgentAuthorizer::ActiveConsoleAgentAuthorizer(
    std::shared_ptr<const ConsoleUserSource> consoleUsers)
    : consoleUsers_(std::move(consoleUsers)) {}

bool ActiveConsoleAgentAuthorizer::permits(const AgentHelperPeerIdentity& peer) const {
    if (peer.effectiveUserIdentifier == 0 || peer.processIdentifier < 1) {
        return false;
    }
    const auto user = consoleUsers_->currentConsoleUser();
    if (!user || user->name.empty() || user->name == loginWindowUserName) {
        return false;
    }
    return peer.effectiveUserIdentifier == user->userIdentifier;
}

} // namespace orvella
