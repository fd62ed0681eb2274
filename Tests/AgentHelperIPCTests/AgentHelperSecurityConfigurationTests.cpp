/*
 * Checks the code-signing requirement texts and identifiers that AgentHelperSecurityConfiguration
 * builds, and the peer policy the helper uses to admit the installed agent. The first test runs
 * signingRequirement over a table of trust modes and team values. The second ties the compiled
 * accessors to the shipped bundle identifiers and the build's ORVELLA_TEAM_IDENTIFIER. The third
 * sets ORVELLA_BUNDLE_DIR before AgentHelperPeerPolicy::installed() is called. It then compares
 * the policy's agent path and group with the system group database and with the sysusers.d file in
 * the build tree.
 */
#include <AgentHelperIPC/AgentHelperPeerPolicy.hpp>
#include <AgentHelperIPC/AgentHelperSecurityConfiguration.hpp>
#include <CXPCBuildConfig/XPCBuildConfig.h>
#include <Support/ScopedEnvironment.hpp>
#include <Support/TemporaryFolder.hpp>
#include <grp.h>
#include <gtest/gtest.h>

namespace orvella {
namespace {

// Only the exact text local_ad_hoc yields the bare identifier requirement, and it does so whatever
// the team is. Every other trust mode falls back to the team-pinned form, including case changes,
// hyphens, a trailing space and the empty string. A pinned requirement with an absent or empty
// team gets the MISSING-TEAM-ID placeholder rather than an empty quoted OU.
TEST(AgentHelperSecurityConfiguration, RequirementTexts) {
    // Shared head of every team-pinned expectation; the quoted team is appended to it.
    const std::string pinnedPrefix =
        "anchor apple generic and identifier \"tech.larkspan.orvella.agent\" and "
        "certificate leaf[subject.OU] = ";
    const struct {
        const char* trustMode;
        std::optional<std::string> team;
        std::string expected;
    } cases[] = {
        {"local_ad_hoc", "AB12CD34EF", "identifier \"tech.larkspan.orvella.agent\""},
        {"local_ad_hoc", std::nullopt, "identifier \"tech.larkspan.orvella.agent\""},
        {"local_ad_hoc", "", "identifier \"tech.larkspan.orvella.agent\""},
        {"team_pinned", "AB12CD34EF", pinnedPrefix + "\"AB12CD34EF\""},
        {"team_pinned", "", pinnedPrefix + "\"MISSING-TEAM-ID\""},
        {"team_pinned", std::nullopt, pinnedPrefix + "\"MISSING-TEAM-ID\""},
        {"", "AB12CD34EF", pinnedPrefix + "\"MISSING-TEAM-ID\""},
        {"Team_Pinned", "AB12CD34EF", pinnedPrefix + "\"MISSING-TEAM-ID\""},
        {"team-pinned", "AB12CD34EF", pinnedPrefix + "\"MISSING-TEAM-ID\""},
        {"LOCAL_AD_HOC", "AB12CD34EF", pinnedPrefix + "\"MISSING-TEAM-ID\""},
        {"local-ad-hoc", std::nullopt, pinnedPrefix + "\"MISSING-TEAM-ID\""},
        {"team_pinned ", "AB12CD34EF", pinnedPrefix + "\"MISSING-TEAM-ID\""},
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(AgentHelperSecurityConfiguration::signingRequirement("tech.larkspan.orvella.agent",
                                                                       entry.trustMode, entry.team),
                  entry.expected)
            << "'" << entry.trustMode << "' " << entry.team.value_or("<none>");
    }
}

TEST(AgentHelperSecurityConfiguration, ValuesOfTheShippedManifest) {
    EXPECT_EQ(AgentHelperSecurityConfiguration::agentBundleIdentifier(), "tech.larkspan.orvella.agent");
    EXPECT_EQ(AgentHelperSecurityConfiguration::helperBundleIdentifier(), "tech.larkspan.orvella.helper");
    EXPECT_EQ(AgentHelperSecurityConfiguration::helperMachServiceName(), "tech.larkspan.orvella.helper");
    EXPECT_NE(AgentHelperSecurityConfiguration::helperMachServiceName(), ov_xpc_mach_service_name());
    // The shipped build uses team pinning, so both requirements below carry the build's team
    // rather than the placeholder.
    EXPECT_EQ(AgentHelperSecurityConfiguration::compiledTrustMode(), "team_pinned");
    // This program's identity note carries the build's team.
    EXPECT_EQ(AgentHelperSecurityConfiguration::agentSigningRequirement(),
              "anchor apple generic and identifier \"tech.larkspan.orvella.agent\" and certificate "
              "leaf[subject.OU] = \"" ORVELLA_TEAM_IDENTIFIER "\"");
    // The helper's requirement has the same shape as the agent's and differs only in the
    // identifier.
    EXPECT_EQ(AgentHelperSecurityConfiguration::helperSigningRequirement(),
              "anchor apple generic and identifier \"tech.larkspan.orvella.helper\" and certificate "
              "leaf[subject.OU] = \"" ORVELLA_TEAM_IDENTIFIER "\"");
}

// The helper admits the agent its installation places: beside itself in the bundle, set-group-ID to the
// group that the sysusers.d entry shipped with its units makes.
TEST(AgentHelperPeerPolicy, TheInstalledAgentIsTheBundlesWithTheBuildsGroup) {
    test::ScopedEnvironment environment;
    // Set before installed() is called, because the policy derives the agent's executable path
    // from this bundle directory.
    environment.set("ORVELLA_BUNDLE_DIR", "/usr/lib/orvella/Orvella");
    const auto policy = AgentHelperPeerPolicy::installed();
    EXPECT_EQ(policy.codeRequirement, AgentHelperSecurityConfiguration::agentSigningRequirement());
    ASSERT_TRUE(policy.installedAgent);
    // The agent is expected at MacOS/Vaskel under the bundle directory set above.
    EXPECT_EQ(policy.installedAgent->executable, "/usr/lib/orvella/Orvella/MacOS/Vaskel");
    // The expected group depends on the machine running the test: the gid when agentGroupName
    // exists there, nullopt otherwise.
    const group* entry = ::getgrnam(AgentHelperSecurityConfiguration::agentGroupName().c_str());
    EXPECT_EQ(policy.installedAgent->group, entry ? std::optional<gid_t>{entry->gr_gid} : std::nullopt);

    const auto sysusers = test::readFile(std::string{ORVELLA_BUILD_DIR} +
                                         "/Orvella/Resources/systemd/tech.larkspan.orvella.sysusers.conf");
    // The newlines on both sides require a whole sysusers.d line that declares the group with an
    // automatically chosen gid, not the name embedded in a longer line. It also means that line
    // cannot be the file's first.
    EXPECT_NE(sysusers.find("\ng " + AgentHelperSecurityConfiguration::agentGroupName() + " -\n"),
              std::string::npos);
}

} // namespace
} // namespace orvella
