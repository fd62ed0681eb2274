// The helper's outcome texts, exit statuses, accepted trust modes, lease bounds and no-write stand-ins.
#include <HelperRuntime/HelperRuntimeLeasePolicy.hpp>
#include <HelperRuntime/HelperStartupRecoveryResult.hpp>
#include <HelperRuntime/HelperTerminationOutcome.hpp>
#include <HelperRuntime/NoWriteHelperDependencyError.hpp>
#include <HelperRuntime/NoWriteRecoveryJournal.hpp>
#include <HelperRuntime/OstrelMain.hpp>
#include <HelperRuntime/UnavailableFanControlAdapter.hpp>
#include <HelperSafetyCore/ControlLeasePolicy.hpp>
#include <gtest/gtest.h>

namespace orvella {
namespace {

// Each startup result maps to a fixed log code, and fault codes name their RestorationFault.
// leftAppleOwned holds only for ready and restored_apple_ownership.
TEST(HelperStartupRecoveryResultTest, LogCodes) {
    const std::vector<std::pair<HelperStartupRecoveryResult, std::string>> rows{
        {HelperStartupRecoveryResult::fault(RestorationFault::adapterFailure),
         "recovery_fault_adapterFailure"},
        {HelperStartupRecoveryResult::fault(RestorationFault::appleOwnershipUnverified),
         "recovery_fault_appleOwnershipUnverified"},
        {HelperStartupRecoveryResult::ready(), "ready"},
        {HelperStartupRecoveryResult::restoredAppleOwnership(), "restored_apple_ownership"},
        {HelperStartupRecoveryResult::recoveryRecordPending(), "recovery_record_pending"},
    };
    for (const auto& [result, code] : rows) {
        EXPECT_EQ(result.logCode(), code);
        EXPECT_EQ(result.leftAppleOwned(), code == "ready" || code == "restored_apple_ownership") << code;
    }
}

// Exit status is 0 only for notRequired and appleOwnershipVerified. A verified restore whose
// record is still pending, either hardware fault and a rejected request all exit 1 at critical
// level.
TEST(HelperTerminationOutcomeTest, OnlyASystemThatSurelyOwnsTheFansExitsZero) {
    using Result = RestoreSystemControlResult;
    const std::vector<std::pair<Result, HelperTerminationOutcome>> rows{
        {Result::rejected(RestoreRequestRejection::operationInProgress),
         {"rejected", ThermalLogLevel::critical, 1}},
        {Result::restored(RestorationResult::notRequired()), {"not_required", ThermalLogLevel::notice, 0}},
        {Result::restored(RestorationResult::appleOwnershipVerified()),
         {"apple_ownership_verified", ThermalLogLevel::notice, 0}},
        {Result::restored(RestorationResult::appleOwnershipVerifiedRecordPending()),
         {"record_pending", ThermalLogLevel::critical, 1}},
        {Result::restored(RestorationResult::hardwareFault(RestorationFault::adapterFailure)),
         {"hardware_fault", ThermalLogLevel::critical, 1}},
        {Result::restored(RestorationResult::hardwareFault(RestorationFault::appleOwnershipUnverified)),
         {"hardware_fault", ThermalLogLevel::critical, 1}},
    };
    for (const auto& [result, outcome] : rows) {
        EXPECT_EQ(HelperTerminationOutcome::of(result), outcome) << outcome.text;
    }
}

// Matching is exact: a change of case, a trailing space, a similar name and the empty string are
// all refused.
TEST(OstrelMainTest, AcceptsTheTwoTrustModesExactly) {
    EXPECT_TRUE(OstrelMain::acceptsTrustMode("team_pinned"));
    EXPECT_TRUE(OstrelMain::acceptsTrustMode("local_ad_hoc"));
    for (const char* other : {"", "Team_Pinned", "team_pinned ", "ad_hoc", "none"}) {
        EXPECT_FALSE(OstrelMain::acceptsTrustMode(other)) << other;
    }
}

// The maximum is 50.4 s, the same value the contract budget pins as requestedLeaseNanoseconds.
// Together with the helper minimum it forms the same policy as ControlLeasePolicy::helper().
TEST(HelperRuntimeLeasePolicyTest, TheMaximumIsTheAgentsLeaseAndMakesAValidPolicy) {
    EXPECT_EQ(HelperRuntimeLeasePolicy::maximumNanoseconds, 50'400'000'000u);
    const ControlLeasePolicy policy{
        LeaseDuration::validatingNanoseconds(ControlLeasePolicy::helperMinimumNanoseconds),
        LeaseDuration::validatingNanoseconds(HelperRuntimeLeasePolicy::maximumNanoseconds)};
    EXPECT_EQ(policy, ControlLeasePolicy::helper());
}

// The adapter throws on apply and never reports ownership as verified. The journal loads as
// Apple-owned, so start-up finds nothing to recover, and it throws on either mark.
TEST(NoWriteStandInsTest, NothingIsWrittenAndNothingCanBeVerified) {
    UnavailableFanControlAdapter adapter;
    EXPECT_THROW(adapter.apply(NormalizedDemand::maximum), NoWriteHelperDependencyError);
    EXPECT_EQ(adapter.restoreAppleOwnership(), AppleOwnershipRestoreStatus::verificationFailed);

    NoWriteRecoveryJournal journal;
    EXPECT_EQ(journal.loadState(), RecoveryJournalState::appleOwnershipVerified());
    EXPECT_THROW(journal.markOverrideMayBeActive(SessionID{UUID::random()}), NoWriteHelperDependencyError);
    EXPECT_THROW(journal.markAppleOwnershipVerified(), NoWriteHelperDependencyError);
}

} // namespace
} // namespace orvella
