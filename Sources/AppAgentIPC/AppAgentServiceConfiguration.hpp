// The compiled facts of the app-agent link and the code requirements each side places on its peer.
//
// The values come from the build manifest. Before a requirement is built, the bundle's
// "Resources/XPCSecurityConfiguration.plist" must be found and equal them; otherwise, or when the
// program's own team cannot be read, the requirement names a placeholder team no peer carries, so the
// link fails closed. Every value is computed once per process, on first use.
#pragma once

#include <AppAgentIPC/XPCSecurityConfiguration.hpp>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace orvella {

class AppAgentServiceConfiguration {
public:
    AppAgentServiceConfiguration() = delete;

    static constexpr std::string_view configurationFileName = "XPCSecurityConfiguration.plist";
    static constexpr std::int64_t schemaVersion = 1;
    // Folders searched for Resources/<configurationFileName>: the executable's own and its parents.
    static constexpr int maximumSearchedDirectories = 8;
    static constexpr std::uintmax_t maximumConfigurationBytes = 16384;

    static const std::string& appBundleIdentifier();
    static const std::string& agentBundleIdentifier();
    static const std::string& helperBundleIdentifier();
    static const std::string& machServiceName();
    static const std::string& compiledTrustMode();
    // The service definitions the app registers: "<identifier>.plist".
    static const std::string& agentPlistName();
    static const std::string& helperPlistName();

    // What the agent requires of the app, and the app of the agent.
    static const std::string& appSigningRequirement();
    static const std::string& agentSigningRequirement();

    // The requirement for the compiled trust mode; the configuration file is not consulted.
    static std::string signingRequirement(std::string_view peerIdentifier,
                                          const std::optional<std::string>& teamIdentifier);
    // The same for any trust mode: "local_ad_hoc" the identifier alone; "team_pinned" anchored to a
    // non-empty team, else to "MISSING-TEAM-ID"; any other mode anchored to "INVALID-COMPILED-TRUST-MODE".
    static std::string signingRequirement(std::string_view peerIdentifier, std::string_view trustMode,
                                          const std::optional<std::string>& teamIdentifier);
    // The requirement after the configuration check: anchored to "MISSING-BUILD-CONFIG" unless a
    // configuration was found and matches the compiled values; the team is read only when it does.
    static std::string
    runtimeSigningRequirement(std::string_view peerIdentifier,
                              const std::optional<XPCSecurityConfiguration>& bundled,
                              const std::function<std::optional<std::string>()>& teamIdentifier);

    // The first configuration file that can be read and decoded in Resources/ of the executable's folder
    // or one of its next seven parents; files that cannot are passed over. Without an executable, the
    // running program's own.
    static std::optional<XPCSecurityConfiguration>
    bundledSecurityConfiguration(const std::optional<std::filesystem::path>& executable = std::nullopt);
    static bool configurationMatchesCompiledValues(const XPCSecurityConfiguration& configuration);

    // The running program's executable, links resolved.
    static std::filesystem::path currentProcessExecutableURL();

private:
    // The team in the running program's identity note, if it carries one.
    static std::optional<std::string> currentProcessTeamIdentifier();
    static std::string runtimeSigningRequirement(std::string_view peerIdentifier);
};

} // namespace orvella
