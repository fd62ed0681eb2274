// Admits only a peer that runs as the user at the console, and never root.
#pragma once

#include <AgentHelperIPC/Server/AgentHelperPeerAuthorizing.hpp>
#include <Platform/ConsoleUser/ConsoleUserSource.hpp>
#include <memory>

namespace orvella {

class ActiveConsoleAgentAuthorizer final : public AgentHelperPeerAuthorizing {
public:
    // The login manager's console user.
    ActiveConsoleAgentAuthorizer();
    explicit ActiveConsoleAgentAuthorizer(std::shared_ptr<const ConsoleUserSource> consoleUsers);

    // The console user is asked afresh for every peer; nobody at the console (no user, an empty name, the
    // login window) admits nobody. The group is not examined.
    bool permits(const AgentHelperPeerIdentity& peer) const override;
    // The console user, by the same rule.
    std::optional<std::uint32_t> permittedUser() const override;

private:
    std::shared_ptr<const ConsoleUserSource> consoleUsers_;
};

} // namespace orvella
