/*
 * Tests how the app-agent service configuration is found, decoded and checked, and how signing
 * requirements are built from it. The search fixture builds a nested folder tree and places
 * configuration files at chosen search levels. bundledSecurityConfiguration then walks up from a
 * program path and returns the nearest readable file. The other tests cover the exact match
 * against compiled values, the requirement strings for each trust mode, and the failure markers
 * used when the configuration or team is missing or wrong.
 */
#include <AppAgentIPC/AppAgentServiceConfiguration.hpp>
#include <Platform/Coding/PropertyListCoder.hpp>
#include <Support/TemporaryFolder.hpp>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orvella {
namespace {

namespace fs = std::filesystem;
using Config = AppAgentServiceConfiguration;

// Schema version 1 plus every compiled value. This is the result expected whenever a matching file
// is found.
XPCSecurityConfiguration compiled() {
    return XPCSecurityConfiguration{1,
                                    Config::compiledTrustMode(),
                                    Config::appBundleIdentifier(),
                                    Config::agentBundleIdentifier(),
                                    Config::helperBundleIdentifier(),
                                    Config::machServiceName()};
}

// An XML configuration with the compiled values, each entry replaceable ("" leaves a key out) and
// extra entries added as written.
std::string configurationXML(std::map<std::string, std::string> changed = {}, const std::string& extra = "") {
    const auto values = compiled();
    std::map<std::string, std::string> entries{
        {"schema_version", "<integer>1</integer>"},
        {"trust_mode", "<string>" + values.trustMode + "</string>"},
        {"app_bundle_identifier", "<string>" + values.appBundleIdentifier + "</string>"},
        {"agent_bundle_identifier", "<string>" + values.agentBundleIdentifier + "</string>"},
        {"helper_bundle_identifier", "<string>" + values.helperBundleIdentifier + "</string>"},
        {"mach_service_name", "<string>" + values.machServiceName + "</string>"},
    };
    for (const auto& [key, value] : changed) {
        entries[key] = value;
    }
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>";
    for (const auto& [key, value] : entries) {
        if (!value.empty()) {
            xml += "<key>" + key + "</key>" + value;
        }
    }
    return xml + extra + "</dict></plist>\n";
}

// A bundle-like tree in a temporary folder: <root>/d1/d2/.../d9/MacOS/program, so the program's folder is
// searched first, then d9, d8 and so on; level n is the n-th folder searched.
class ConfigurationSearchTest : public ::testing::Test {
protected:
    // Level 1 is root/d1/…/d9/MacOS. Level n ≥ 2 is root/d1/…/d(11-n): level 2 is d1 to d9, level
    // 8 is d1 to d3, and level 9 is d1 and d2.
    fs::path levelFolder(int level) const {
        fs::path folder = root_.path();
        for (int depth = 1; depth <= (level == 1 ? 9 : 11 - level); ++depth) {
            folder /= "d" + std::to_string(depth);
        }
        return level == 1 ? folder / "MacOS" : folder;
    }
    fs::path program() const { return levelFolder(1) / "program"; }
    // Writes the file into a Resources folder at that level and returns its path, so a test can
    // remove or replace it.
    fs::path place(int level, const std::string& bytes) const {
        const fs::path resources = levelFolder(level) / "Resources";
        fs::create_directories(resources);
        test::writeFile(resources / Config::configurationFileName, bytes);
        return resources / Config::configurationFileName;
    }
    std::optional<XPCSecurityConfiguration> found() const {
        return Config::bundledSecurityConfiguration(program());
    }

    test::TemporaryFolder root_;
};

// Both the level-3 and level-8 files exist, but level 3 is returned even though its trust mode
// differs from the compiled one, so the search does not look for a match.
TEST_F(ConfigurationSearchTest, FindsTheNearestReadableConfigurationWithinEightFolders) {
    fs::create_directories(levelFolder(1));
    EXPECT_EQ(found(), std::nullopt);

    place(8, configurationXML());
    EXPECT_EQ(found(), compiled());
    // Extra keys are ignored, and the nearer file wins even if it does not match.
    place(3, configurationXML({{"trust_mode", "<string>local_ad_hoc</string>"}},
                              "<key>note</key><string>x</string>"));
    auto nearer = compiled();
    nearer.trustMode = "local_ad_hoc";
    EXPECT_EQ(found(), nearer);
}

TEST_F(ConfigurationSearchTest, StopsAfterTheEighthFolder) {
    place(9, configurationXML());
    EXPECT_EQ(found(), std::nullopt);
    // The program's path is standardised first: "x/.." does not count as a folder.
    const fs::path roundabout = levelFolder(2) / "x" / ".." / "MacOS" / "program";
    EXPECT_EQ(Config::bundledSecurityConfiguration(roundabout), std::nullopt);
    place(8, configurationXML());
    EXPECT_EQ(Config::bundledSecurityConfiguration(roundabout), compiled());
}

TEST_F(ConfigurationSearchTest, PassesOverFilesThatCannotBeReadOrDecoded) {
    place(6, configurationXML());
    struct Row {
        const char* name;
        std::string bytes;
    };
    // Each row is placed at level 2 and must be passed over so the search reaches level 6. The
    // removal after each row keeps one row's file from hiding the next.
    const std::vector<Row> skipped{
        {"empty file", ""},
        {"no service name", configurationXML({{"mach_service_name", ""}})},
        {"schema version as text", configurationXML({{"schema_version", "<string>1</string>"}})},
        {"not a dictionary", "<plist version=\"1.0\"><array/></plist>"},
        {"not a property list", "schema_version=1"},
    };
    for (const auto& row : skipped) {
        SCOPED_TRACE(row.name);
        const auto path = place(2, row.bytes);
        EXPECT_EQ(found(), compiled());
        fs::remove(path);
    }
}

TEST_F(ConfigurationSearchTest, ReadsFilesOfOneTo16384Bytes) {
    place(5, configurationXML());
    auto nearer = compiled();
    nearer.schemaVersion = 2;
    // Padded inside the document so that it stays decodable at every size.
    const auto sized = [](std::size_t size) {
        std::string xml = configurationXML({{"schema_version", "<integer>2</integer>"}});
        // The 7 subtracted is the length of "<!--" plus "-->", so the padded document is exactly
        // size bytes.
        xml.insert(xml.find("<dict>"), "<!--" + std::string(size - xml.size() - 7, '-') + "-->");
        return xml;
    };
    place(2, sized(16384));
    EXPECT_EQ(found(), nearer);
    place(2, sized(16385));
    // The 16385-byte file is skipped, so the level-5 file with schema version 1 is found instead.
    EXPECT_EQ(found(), compiled());

    // The size is that of the file read: a link to a larger file does not pass for a small one.
    const fs::path large = root_.path() / "large.plist";
    test::writeFile(large, sized(20000));
    fs::remove(levelFolder(2) / "Resources" / Config::configurationFileName);
    fs::create_symlink(large, levelFolder(2) / "Resources" / Config::configurationFileName);
    EXPECT_EQ(found(), compiled());
    // A folder in the file's place is passed over too.
    fs::remove(levelFolder(2) / "Resources" / Config::configurationFileName);
    fs::create_directories(levelFolder(2) / "Resources" / Config::configurationFileName);
    EXPECT_EQ(found(), compiled());
}

// The file is placed at level 1, the Resources folder beside the program, so the search finds it
// first.
TEST_F(ConfigurationSearchTest, ReadsBinaryPropertyLists) {
    auto configuration = compiled();
    configuration.helperBundleIdentifier = "tech.example.helper";
    const auto bytes = encodePropertyList(configuration);
    place(1, std::string(bytes.begin(), bytes.end()));
    EXPECT_EQ(found(), configuration);
}

TEST(ConfigurationSearchRootTest, AnExecutableInTheRootSearchesTheRootAlone) {
    // Whatever the machine's root holds, the search ends there without looking further.
    const auto result = Config::bundledSecurityConfiguration(fs::path("/program"));
    // Only the root folder is searched, so the result is present exactly when that one file exists
    // there.
    EXPECT_EQ(result.has_value(), fs::exists("/Resources/XPCSecurityConfiguration.plist"));
}

// Each copy changes one field, with a case change or a trailing space counting as a change. Every
// copy must be rejected.
TEST(AppAgentServiceConfigurationTest, MatchesOnlyTheCompiledValuesExactly) {
    EXPECT_TRUE(Config::configurationMatchesCompiledValues(compiled()));
    std::vector<XPCSecurityConfiguration> differing(7, compiled());
    differing[0].schemaVersion = 2;
    differing[1].trustMode = "local_ad_hoc";
    differing[2].appBundleIdentifier += " ";
    differing[3].agentBundleIdentifier = "TECH.LARKSPAN.ORVELLA.AGENT";
    differing[4].helperBundleIdentifier = "";
    differing[5].machServiceName = Config::helperBundleIdentifier();
    differing[6].schemaVersion = 0;
    for (std::size_t i = 0; i < differing.size(); ++i) {
        EXPECT_FALSE(Config::configurationMatchesCompiledValues(differing[i])) << i;
    }
}

TEST(AppAgentServiceConfigurationTest, BuildsTheFiveRequirementForms) {
    const std::string peer = "tech.larkspan.orvella.agent";
    const std::string anchored =
        R"(anchor apple generic and identifier "tech.larkspan.orvella.agent" and certificate leaf[subject.OU] = )";
    struct Row {
        const char* trustMode;
        std::optional<std::string> team;
        std::string expected;
    };
    // Ad hoc mode ignores the team. Team-pinned mode uses MISSING-TEAM-ID for an absent or empty
    // team. A trust mode that differs in case, or is empty, gives the INVALID-COMPILED-TRUST-MODE
    // marker.
    const std::vector<Row> rows{
        {"local_ad_hoc", std::nullopt, R"(identifier "tech.larkspan.orvella.agent")"},
        {"local_ad_hoc", "TEAM123456", R"(identifier "tech.larkspan.orvella.agent")"},
        {"team_pinned", "TEAM123456", anchored + R"("TEAM123456")"},
        {"team_pinned", std::string(), anchored + R"("MISSING-TEAM-ID")"},
        {"team_pinned", std::nullopt, anchored + R"("MISSING-TEAM-ID")"},
        {"Team_Pinned", "TEAM123456", anchored + R"("INVALID-COMPILED-TRUST-MODE")"},
        {"", std::nullopt, anchored + R"("INVALID-COMPILED-TRUST-MODE")"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(Config::signingRequirement(peer, row.trustMode, row.team), row.expected) << row.trustMode;
    }
    // The app's peer in the same place; identifiers go in as they are.
    EXPECT_EQ(Config::signingRequirement("tech.larkspan.orvella", "local_ad_hoc", std::nullopt),
              R"(identifier "tech.larkspan.orvella")");
}

// The counter checks that the team is only read once the configuration matches.
TEST(AppAgentServiceConfigurationTest, FailsClosedUnlessTheBundledConfigurationMatches) {
    int teamReads = 0;
    const auto team = [&]() -> std::optional<std::string> {
        ++teamReads;
        return "TEAM123456";
    };
    const std::string peer = Config::agentBundleIdentifier();
    const std::string missing = R"(anchor apple generic and identifier ")" + peer +
                                R"(" and certificate leaf[subject.OU] = "MISSING-BUILD-CONFIG")";
    EXPECT_EQ(Config::runtimeSigningRequirement(peer, std::nullopt, team), missing);
    auto other = compiled();
    other.schemaVersion = 2;
    // A schema version of 2 is enough to fall back to the MISSING-BUILD-CONFIG requirement.
    EXPECT_EQ(Config::runtimeSigningRequirement(peer, other, team), missing);
    EXPECT_EQ(teamReads, 0);
    EXPECT_EQ(Config::runtimeSigningRequirement(peer, compiled(), team),
              Config::signingRequirement(peer, "TEAM123456"));
    EXPECT_EQ(teamReads, 1);
}

TEST(AppAgentServiceConfigurationTest, CompiledValuesComeFromTheBuildSettings) {
    EXPECT_EQ(Config::agentPlistName(), Config::agentBundleIdentifier() + ".plist");
    EXPECT_EQ(Config::helperPlistName(), Config::helperBundleIdentifier() + ".plist");
    // The build's bundle carries a configuration equal to the manifest: its programs find it.
    const fs::path bundle = ORVELLA_BUNDLE_BUILD_DIR;
    const auto bundled = Config::bundledSecurityConfiguration(bundle / "MacOS" / "Brisa");
    ASSERT_TRUE(bundled);
    EXPECT_TRUE(Config::configurationMatchesCompiledValues(*bundled));
    // Under the default settings the team is pinned to the build's own team.
    if (Config::compiledTrustMode() == "team_pinned") {
        EXPECT_EQ(
            Config::signingRequirement("peer", std::nullopt),
            R"(anchor apple generic and identifier "peer" and certificate leaf[subject.OU] = "MISSING-TEAM-ID")");
    }
}

TEST(AppAgentServiceConfigurationTest, ThisProgramOutsideTheBundleFailsClosed) {
    // The executable path is compared with the /proc/self/exe link, so this check relies on a
    // procfs platform.
    EXPECT_EQ(Config::currentProcessExecutableURL(), fs::read_symlink("/proc/self/exe"));
    const auto own = Config::bundledSecurityConfiguration();
    ASSERT_FALSE(own && Config::configurationMatchesCompiledValues(*own))
        << "a matching configuration lies above " << Config::currentProcessExecutableURL();
    EXPECT_EQ(Config::appSigningRequirement(),
              R"(anchor apple generic and identifier ")" + Config::appBundleIdentifier() +
                  R"(" and certificate leaf[subject.OU] = "MISSING-BUILD-CONFIG")");
    // Two calls return the same object, so the agent requirement is built once and then reused.
    EXPECT_EQ(&Config::agentSigningRequirement(), &Config::agentSigningRequirement());
}

} // namespace
} // namespace orvella
