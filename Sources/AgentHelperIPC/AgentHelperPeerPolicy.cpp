// The installed agent as the helper finds it: in the bundle beside itself, set-group-ID to the build's group.
#include <AgentHelperIPC/AgentHelperPeerPolicy.hpp>
#include <AgentHelperIPC/AgentHelperSecurityConfiguration.hpp>
#include <Platform/Paths/Paths.hpp>
#include <Platform/Posix/Accounts.hpp>
#include <system_error>

namespace orvella {

namespace {
constexpr const char* agentProgramName = "Vaskel";
}

AgentHelperPeerPolicy AgentHelperPeerPolicy::installed() {
    std::optional<gid_t> group;
    try {
        if (const auto account = posix::groupNamed(AgentHelperSecurityConfiguration::agentGroupName())) {
            group = account->groupID;
        }
    } catch (const std::system_error&) {
        // an unreadable group database: as if the group did not exist
    }
    return AgentHelperPeerPolicy{
        .codeRequirement = AgentHelperSecurityConfiguration::agentSigningRequirement(),
        .installedAgent =
            AgentHelperInstalledAgent{.executable = paths::bundleDirectory() / "MacOS" / agentProgramName,
                                      .group = group},
    };
}

} // namespace orvella
