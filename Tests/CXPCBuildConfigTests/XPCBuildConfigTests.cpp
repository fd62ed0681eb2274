/*
 * Checks the compiled XPC build manifest and the five accessors that read it. The manifest is a
 * character array that starts with a NUL and then holds five NUL-terminated KEY=value entries. The
 * first test reads the entries in order and compares their text. The second shows that each
 * accessor returns a pointer into the manifest itself, just past the equals sign of its own entry,
 * rather than a separate string.
 */
#include <CXPCBuildConfig/XPCBuildConfig.h>
#include <cstring>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace {

// The entries as they lie in the array: after the leading NUL, five NUL-terminated strings.
std::vector<const char*> manifestEntries() {
    std::vector<const char*> entries;
    // Skips the leading NUL. Each step below moves past one string and its terminator, so the walk
    // needs the array to hold at least five entries.
    const char* cursor = ov_xpc_build_manifest + 1;
    for (int index = 0; index < 5; ++index) {
        entries.push_back(cursor);
        cursor += std::strlen(cursor) + 1;
    }
    return entries;
}

TEST(XPCBuildConfig, ManifestHoldsTheShippedEntriesInOrder) {
    EXPECT_EQ(ov_xpc_build_manifest[0], '\0');
    const std::vector<std::string> expected{
        "THERMAL_XPC_TRUST_MODE=team_pinned",
        "THERMAL_XPC_APP_ID=tech.larkspan.orvella",
        "THERMAL_XPC_AGENT_ID=tech.larkspan.orvella.agent",
        "THERMAL_XPC_HELPER_ID=tech.larkspan.orvella.helper",
        "THERMAL_XPC_MACH_SERVICE=tech.larkspan.orvella.agent",
    };
    const auto entries = manifestEntries();
    for (std::size_t index = 0; index < expected.size(); ++index) {
        EXPECT_EQ(entries[index], expected[index]);
    }
}

TEST(XPCBuildConfig, EachAccessorPointsJustPastTheEqualsSignOfItsOwnEntry) {
    const auto entries = manifestEntries();
    const char* const values[] = {ov_xpc_compiled_trust_mode(), ov_xpc_app_bundle_identifier(),
                                  ov_xpc_agent_bundle_identifier(), ov_xpc_helper_bundle_identifier(),
                                  ov_xpc_mach_service_name()};
    std::set<const char*> distinct;
    for (std::size_t index = 0; index < entries.size(); ++index) {
        const char* equals = std::strchr(entries[index], '=');
        ASSERT_NE(equals, nullptr);
        // This compares pointers, not text: the value must be the manifest's own bytes, and the
        // set below shows that no two accessors share a pointer.
        EXPECT_EQ(values[index], equals + 1) << entries[index];
        distinct.insert(values[index]);
    }
    EXPECT_EQ(distinct.size(), 5U);
    EXPECT_STREQ(ov_xpc_compiled_trust_mode(), "team_pinned");
    EXPECT_STREQ(ov_xpc_helper_bundle_identifier(), "tech.larkspan.orvella.helper");
    EXPECT_STREQ(ov_xpc_mach_service_name(), "tech.larkspan.orvella.agent");
}

} // namespace
