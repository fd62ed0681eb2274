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
    return peer.processIdentifier >= 1 && permitsUser(peer.effectiveUserIdentifier);
}

bool ActiveConsoleAgentAuthorizer::permitsUser(std::uint32_t user) const {
    if (user == 0) {
        return false;
    }
    const auto console = consoleUsers_->currentConsoleUser();
    if (!console || console->name.empty() || console->name == loginWindowUserName) {
        return false;
    }
    return user == console->userIdentifier;
}

} // namespace orvella
