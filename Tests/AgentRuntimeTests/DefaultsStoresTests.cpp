// The agent's defaults suites: each one it opens reports a file it cannot read to the log, once, when the
// file is moved aside before the next write.
#include "AgentRuntimeFixture.hpp"

#include <Platform/Paths/Paths.hpp>
#include <set>

namespace orvella::test {
namespace {

class DefaultsStoresTest : public AgentRuntimeFixture {};

TEST_F(DefaultsStoresTest, EverySuiteReportsAnUnreadableFileToTheLog) {
    const std::string suites[] = {"io.orvella.agent.preferences", "io.orvella.agent.workload-signatures",
                                  "io.orvella.agent.adaptive-model"};
    std::filesystem::create_directories(paths::defaultsDirectory());
    for (const auto& suite : suites) {
        writeFile(paths::defaultsDirectory() / (suite + ".plist"), "not a property list");
    }

    auto stores = AgentDefaultsStores::open(log_, "Mac16,5|15");
    // What cannot be read reads as nothing stored.
    EXPECT_EQ(stores.preferences->loadProfile(), CoolingProfile::appleSystem);
    EXPECT_FALSE(stores.adaptiveModel->load());
    EXPECT_EQ(log_->count("defaults.unreadable_file_kept_aside"), 0u)
        << "reported when moved, before a write";

    stores.preferences->saveProfile(CoolingProfile::calm);
    stores.workloadSignatures->save(WorkloadSignatureMemory(1, {{WorkloadRole::localAI, 2}}));
    stores.adaptiveModel->save(AdaptiveThermalModelSnapshot::fresh());
    stores.adaptiveModel->save(AdaptiveThermalModelSnapshot::fresh());

    std::set<std::string> reported;
    for (const auto& entry : log_->named("defaults.unreadable_file_kept_aside")) {
        EXPECT_EQ(entry.level, ThermalLogLevel::warning);
        EXPECT_EQ(entry.metadata.at("reason"), "malformed");
        reported.insert(entry.metadata.at("suite"));
    }
    EXPECT_EQ(reported,
              (std::set<std::string>{suites[0] + ".plist", suites[1] + ".plist", suites[2] + ".plist"}));
    EXPECT_EQ(log_->count("defaults.unreadable_file_kept_aside"), 3u);

    // The new values are kept and read back by a fresh opening.
    auto reopened = AgentDefaultsStores::open(log_, "Mac16,5|15");
    EXPECT_EQ(reopened.preferences->loadProfile(), CoolingProfile::calm);
    EXPECT_EQ(reopened.workloadSignatures->load().occurrences.at(WorkloadRole::localAI), 2);
    EXPECT_EQ(reopened.adaptiveModel->load(), AdaptiveThermalModelSnapshot::fresh());
}

} // namespace
} // namespace orvella::test
