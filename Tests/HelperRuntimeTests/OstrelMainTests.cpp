// The helper's start: choosing and preparing the fan adapter, and a start refused for its trust mode.
#include "HelperRuntimeFakes.hpp"

#include <HelperRuntime/OstrelMain.hpp>
#include <HelperRuntime/UnavailableFanControlAdapter.hpp>
#include <Support/ScopedEnvironment.hpp>
#include <Support/TemporaryFolder.hpp>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>
#include <unistd.h>

namespace orvella::test {
namespace {

// A binding that hands out the given fake, with a readiness probe that always answers the given
// value.
HelperAdapterBinding bindingOf(const std::shared_ptr<FakeFanAdapter>& adapter,
                               HelperAdapterReadiness readiness) {
    return {adapter, [readiness] { return readiness; }};
}

TEST(OstrelMainTest, WithoutFanHardwareTheAdapterNeverWrites) {
    FakeJournal journal;
    RecordingLogger logger;
    // With no hardware the binder puts in the adapter that refuses every write, and the journal is
    // left alone.
    const auto adapter = OstrelMain::bindAdapter(HelperAdapterBinding::unavailable(), journal, logger);
    EXPECT_NE(std::dynamic_pointer_cast<UnavailableFanControlAdapter>(adapter), nullptr);
    EXPECT_EQ(journal.overrideMarks, 0);
}

TEST(OstrelMainTest, FansFoundOverriddenAreJournalledBeforeTheMachineStarts) {
    // Every readiness gets the fake back unchanged. Only recoveryRequired writes an override mark
    // first, and no readiness restores or logs.
    for (const auto readiness : allHelperAdapterReadinesses) {
        FakeJournal journal;
        RecordingLogger logger;
        auto fake = std::make_shared<FakeFanAdapter>();
        EXPECT_EQ(OstrelMain::bindAdapter(bindingOf(fake, readiness), journal, logger), fake);
        const bool overridden = readiness == HelperAdapterReadiness::recoveryRequired;
        EXPECT_EQ(journal.overrideMarks, overridden ? 1 : 0);
        EXPECT_EQ(
            std::holds_alternative<RecoveryJournalState::OverrideMayBeActive>(journal.loadState().value),
            overridden);
        EXPECT_EQ(fake->restores, 0);
        EXPECT_TRUE(logger.events().empty());
    }
}

// Ending the process there would leave the fans overridden under no program at all.
TEST(OstrelMainTest, WhenThatJournalMarkFailsTheFansAreHandedBackBeforeTheStartFails) {
    struct Row {
        AppleOwnershipRestoreStatus status;
        bool restoreThrows;
        const char* restoration;
    };
    // Each row pairs how the restore ends with the restoration text that gets logged. A verified
    // restore still has its record pending, while an unverified restore and a thrown one are
    // hardware faults named by their RestorationFault.
    for (const auto& row :
         {Row{AppleOwnershipRestoreStatus::verifiedAppleOwned, false,
              "apple_ownership_verified_record_pending"},
          Row{AppleOwnershipRestoreStatus::verificationFailed, false,
              "hardware_fault_appleOwnershipUnverified"},
          Row{AppleOwnershipRestoreStatus::verifiedAppleOwned, true, "hardware_fault_adapterFailure"}}) {
        FakeJournal journal;
        // recoveryRequired makes the binder attempt this mark, which now throws.
        journal.failOverrideMark = true;
        RecordingLogger logger;
        auto fake = std::make_shared<FakeFanAdapter>(row.status);
        fake->restoreThrows = row.restoreThrows;
        EXPECT_THROW(OstrelMain::bindAdapter(bindingOf(fake, HelperAdapterReadiness::recoveryRequired),
                                             journal, logger),
                     std::runtime_error);
        // The restore runs once even though the start then fails with runtime_error.
        EXPECT_EQ(fake->restores, 1);
        EXPECT_EQ(logger.events(), (std::vector<LoggedEvent>{{ThermalLogLevel::critical,
                                                              "helper.recovery_mark_failed",
                                                              {{"restoration", row.restoration}}}}));
    }
}

// An invalid trust mode stops the start after the process-start notice and the critical trust-mode
// event. This happens before the adapter bootstrap runs and before the run and state folders are
// made.
TEST(OstrelMainTest, AnInvalidTrustModeEndsTheStartBeforeAnythingIsOpened) {
    TemporaryFolder root;
    ScopedEnvironment environment;
    environment.set("ORVELLA_SYSTEM_LOG_DIR", (root.path() / "log").string());
    environment.set("ORVELLA_SYSTEM_STATE_DIR", (root.path() / "state").string());
    environment.set("ORVELLA_SYSTEM_RUNTIME_DIR", (root.path() / "run").string());
    bool bootstrapped = false;
    OstrelMainOptions options;
    // Neither of the two accepted modes, so the check refuses it.
    options.trustMode = "developer";
    // Records whether the bootstrap ran; it must not.
    options.adapterBootstrap = [&] {
        bootstrapped = true;
        return HelperAdapterBinding::unavailable();
    };

    testing::internal::CaptureStderr();
    try {
        OstrelMain::main(options);
        ADD_FAILURE() << "the start went on";
    } catch (const HelperBootstrapError& error) {
        EXPECT_EQ(error.errorCase(), HelperBootstrapError::invalidTrustMode);
    }
    const std::string standardError = testing::internal::GetCapturedStderr();

    std::vector<std::string> lines;
    std::vector<std::string> expected{"notice helper.process_start", "critical helper.invalid_trust_mode"};
    // Where the events go depends on the user: as root they reach the JSON log file, otherwise
    // standard error.
    if (::geteuid() == 0) {
        EXPECT_EQ(standardError, "Ostrel: invalid build trust mode.\n");
        std::ifstream log{root.path() / "log" / "helper.log"};
        for (std::string line; std::getline(log, line);) {
            const auto json = nlohmann::json::parse(line);
            // Each JSON line is reduced to level and event, plus the metadata error_type where
            // present, which here is the bootstrap error's type name.
            std::string entry =
                json.at("level").get<std::string>() + " " + json.at("event").get<std::string>();
            if (json.at("metadata").contains("error_type")) {
                entry += " " + json.at("metadata").at("error_type").get<std::string>();
            }
            lines.push_back(entry);
        }
        expected.push_back("critical helper.bootstrap_failed orvella::HelperBootstrapError");
    } else {
        // Only root may give the log folder its group: the events go to standard error, after the line
        // that says so, without their metadata.
        std::istringstream output{standardError};
        for (std::string line; std::getline(output, line);) {
            // Strips the 16-character prefix, Orvella[helper] and a space, from logged lines; the
            // plain Ostrel message line is kept as it is.
            lines.push_back(line.rfind("Orvella[helper] ", 0) == 0 ? line.substr(16) : line);
        }
        expected.insert(expected.begin(), "error logging.file_unavailable");
        expected.push_back("Ostrel: invalid build trust mode.");
        expected.push_back("critical helper.bootstrap_failed");
    }
    EXPECT_EQ(lines, expected);
    EXPECT_FALSE(bootstrapped);
    // Neither folder exists afterwards, so nothing was created before the refusal.
    EXPECT_FALSE(std::filesystem::exists(root.path() / "run"));
    EXPECT_FALSE(std::filesystem::exists(root.path() / "state"));
}

// The log keeps the error's type only: whoever started the helper reads on standard error where it could
// not listen, and why.
TEST(OstrelMainTest, AListenerThatCannotStartIsExplainedOnStandardError) {
    TemporaryFolder root;
    ScopedEnvironment environment;
    environment.set("ORVELLA_SYSTEM_LOG_DIR", (root.path() / "log").string());
    environment.set("ORVELLA_SYSTEM_STATE_DIR", (root.path() / "state").string());
    // A 100-character folder name makes the socket path under it longer than the limit the message
    // quotes.
    const auto runtime = root.path() / std::string(100, 'r');
    environment.set("ORVELLA_SYSTEM_RUNTIME_DIR", runtime.string());
    std::filesystem::create_directory(root.path() / "state");
    std::filesystem::permissions(root.path() / "state", std::filesystem::perms::owner_all);
    OstrelMainOptions options;
    // An accepted mode with no hardware, so the start gets as far as listening.
    options.trustMode = "local_ad_hoc";
    options.adapterBootstrap = [] { return HelperAdapterBinding::unavailable(); };

    testing::internal::CaptureStderr();
    try {
        OstrelMain::main(options);
        ADD_FAILURE() << "the helper listened";
    } catch (const std::system_error& error) {
        // The caller receives a system_error carrying filename_too_long.
        EXPECT_EQ(error.code(), std::errc::filename_too_long);
    }
    const std::string standardError = testing::internal::GetCapturedStderr();
    // Standard error gives the length, the limit and the full path, none of which the log keeps.
    EXPECT_NE(standardError.find("Ostrel: socket path too long ("), std::string::npos) << standardError;
    EXPECT_NE(standardError.find(" bytes, at most 107): " + runtime.string() + "/"), std::string::npos)
        << standardError;
}

} // namespace
} // namespace orvella::test
