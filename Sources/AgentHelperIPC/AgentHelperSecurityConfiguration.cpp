// Settings of the agent-helper link, from the build manifest and the program's own identity note.
#include <AgentHelperIPC/AgentHelperSecurityConfiguration.hpp>
#include <CXPCBuildConfig/XPCBuildConfig.h>
#include <Platform/CodeIdentity/CodeRequirement.hpp>
#include <Platform/CodeIdentity/IdentityNote.hpp>

namespace orvella {

// Each accessor keeps its value in a function-local static, which C++ initialises once, on the
// first call, even with concurrent callers. This value comes from the build configuration.
const std::string& AgentHelperSecurityConfiguration::agentBundleIdentifier() {
    static const std::string value(ov_xpc_agent_bundle_identifier());
    return value;
}

const std::string& AgentHelperSecurityConfiguration::helperBundleIdentifier() {
    static const std::string value(ov_xpc_helper_bundle_identifier());
    return value;
}

// Initialised by copying the helper's bundle identifier, so the two are always equal.
const std::string& AgentHelperSecurityConfiguration::helperMachServiceName() {
    static const std::string value(helperBundleIdentifier());
    return value;
}

const std::string& AgentHelperSecurityConfiguration::compiledTrustMode() {
    static const std::string value(ov_xpc_compiled_trust_mode());
    return value;
}

// Built on first use from three other values, so the team identifier is read from the identity
// note only once for each requirement.
const std::string& AgentHelperSecurityConfiguration::agentSigningRequirement() {
    static const std::string value =
        signingRequirement(agentBundleIdentifier(), compiledTrustMode(), currentProcessTeamIdentifier());
    return value;
}

const std::string& AgentHelperSecurityConfiguration::helperSigningRequirement() {
    static const std::string value =
        signingRequirement(helperBundleIdentifier(), compiledTrustMode(), currentProcessTeamIdentifier());
    return value;
}

const std::string& AgentHelperSecurityConfiguration::agentGroupName() {
    static const std::string value(ORVELLA_AGENT_GROUP);
    return value;
}

std::string
AgentHelperSecurityConfiguration::signingRequirement(std::string_view peerIdentifier,
                                                     std::string_view trustMode,
                                                     const std::optional<std::string>& teamIdentifier) {
    // The mode is compared as an exact string. Any spelling other than the two known ones falls to
    // the placeholder below.
    if (trustMode == "local_ad_hoc") {
        return CodeRequirement::identifierOnly(std::string(peerIdentifier)).text();
    }
    // For example, "team_pinned" with a missing or empty team fails this test and ends on the
    // placeholder requirement.
    if (trustMode == "team_pinned" && teamIdentifier && !teamIdentifier->empty()) {
        return CodeRequirement::anchored(std::string(peerIdentifier), *teamIdentifier).text();
    }
    return CodeRequirement::anchored(std::string(peerIdentifier), "MISSING-TEAM-ID").text();
}

// Gives nullopt when the running program has no identity note; otherwise it returns the note's
// team field.
std::optional<std::string> AgentHelperSecurityConfiguration::currentProcessTeamIdentifier() {
    const auto note = codeidentity::ownIdentityNote();
    if (!note) {
        return std::nullopt;
    }
    return note->teamIdentifier;
}

} // namespace orvella
