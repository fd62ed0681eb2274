// The settings of the agent-helper link: the helper's service name, the compiled trust mode and the code
// requirements each side places on its peer. Every value is computed once, on first use.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvella {

class AgentHelperSecurityConfiguration {
public:
    AgentHelperSecurityConfiguration() = delete;

    static const std::string& agentBundleIdentifier();
    static const std::string& helperBundleIdentifier();
    // The helper listens under its own identifier, not under the app-agent service name.
    static const std::string& helperMachServiceName();
    static const std::string& compiledTrustMode();
    // What the helper requires of the agent, and the agent of the helper.
    static const std::string& agentSigningRequirement();
    static const std::string& helperSigningRequirement();
    // The group the installed agent is set-group-ID to, as the build names it; it grants nothing but the
    // helper's recognition.
    static const std::string& agentGroupName();

    // "local_ad_hoc": the identifier alone; "team_pinned" with a non-empty team: anchored to that team;
    // anything else: anchored to "MISSING-TEAM-ID", which no peer meets.
    static std::string signingRequirement(std::string_view peerIdentifier, std::string_view trustMode,
                                          const std::optional<std::string>& teamIdentifier);

private:
    // The team in the running program's identity note, if it carries one.
    static std::optional<std::string> currentProcessTeamIdentifier();
};

} // namespace orvella
