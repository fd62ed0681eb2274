// The Mac16,5 adapter: its readiness probe, the mapping of the session's outcomes onto the engine's, and
// the safety engine driving the virtual Mac16,5 through it.
#include <FanControlContracts/Mac165ControlTimingBudget.hpp>
#include <HelperSafetyCore/FileRecoveryJournal.hpp>
#include <HelperSafetyCore/HelperSafetyEngine.hpp>
#include <HelperSafetyCore/UUIDSessionIDGenerator.hpp>
#include <Mac165HelperAdapter/Mac165FanControlHardwareAdapter.hpp>
#include <SMCWriteCandidate/Mac165ContinuousControlSession.hpp>
#include <SMCWriteCandidate/Testing/Mac165DeviceHarness.hpp>
#include <Support/TemporaryFolder.hpp>
#include <gtest/gtest.h>

namespace orvella::mac165_fan_control_hardware_adapter_tests {
namespace {

using test::mac165Context;
using Readiness = Mac165HelperAdapterReadiness;
using AdapterKind = Mac165HelperAdapterError::Kind;
using FailureKind = Mac165ContinuousControlFailure::Kind;

// Builds the three runtime contexts the adapter receives, each from the same helper but with a
// different ownership evidence. The channel argument is then written into all three, so one call
// can make every context report a preview release.
Mac165RuntimeContexts contexts(Mac165OperatingSystemChannel channel = Mac165OperatingSystemChannel::stable) {
    Mac165RuntimeContexts all{mac165Context(Mac165OwnershipEvidence::unknown),
                              mac165Context(Mac165OwnershipEvidence::appleManagedObserved),
                              mac165Context(Mac165OwnershipEvidence::candidateOverrideMayBeActive)};
    all.probe.operatingSystemChannel = all.acquire.operatingSystemChannel =
        all.recovery.operatingSystemChannel = channel;
    return all;
}

// What apply threw: the engine's reason, the adapter's own error, or nothing.
struct Thrown {
    // Set only when apply threw a ControlApplyFailure; applyTo fills exactly one of the three
    // fields.
    std::optional<ControlApplyFailureReason> reason;
    // Set only when apply threw the adapter's own Mac165HelperAdapterError.
    std::optional<AdapterKind> adapterError;
    // Set only when apply returned normally.
    std::optional<HardwareControlApplyResult> result;
    // The defaulted equality compares all three optionals, so an expectation fails both on a wrong
    // value and on the wrong kind of outcome.
    friend bool operator==(const Thrown&, const Thrown&) = default;
};

// Turns apply's three possible outcomes into one comparable value; for example, a first demand of
// 10000 on a fresh device compares equal to resultOf(applied). Any other exception type is not
// caught and fails the test.
Thrown applyTo(FanControlHardwareAdapter& adapter, std::uint16_t demand) {
    try {
        return {std::nullopt, std::nullopt, adapter.apply(NormalizedDemand::validating(demand))};
    } catch (const ControlApplyFailure& failure) {
        return {failure.reason(), std::nullopt, std::nullopt};
    } catch (const Mac165HelperAdapterError& error) {
        return {std::nullopt, error.kind(), std::nullopt};
    }
}

// The helpers below build expected values in the same one-field shape that applyTo produces.
Thrown reasonOf(ControlApplyFailureReason reason) {
    return {reason, std::nullopt, std::nullopt};
}
Thrown errorOf(AdapterKind kind) {
    return {std::nullopt, kind, std::nullopt};
}
Thrown resultOf(HardwareControlApplyResult result) {
    return {std::nullopt, std::nullopt, result};
}

// Each test gets its own harness, so the virtual device, its clock and its command log start
// fresh.
class DeviceAdapterTest : public ::testing::Test {
public:
    // Runs after every test of this fixture: whatever the test checked, the transport must have
    // recorded no write that followed a metadata mismatch.
    void TearDown() override { EXPECT_TRUE(harness.transport->writesAfterMetadataMismatch().empty()); }

    // Every call builds a new session over the same harness port and waiter, so several adapters
    // in one test drive the same virtual device.
    std::unique_ptr<Mac165FanControlHardwareAdapter> makeAdapter(Mac165RuntimeContexts all = contexts()) {
        return std::make_unique<Mac165FanControlHardwareAdapter>(
            std::make_unique<Mac165ContinuousControlSession>(harness.port, harness.waiter), std::move(all));
    }
    // A previous override left behind: force-test on and both fans manual.
    void leaveOverride() {
        // Force-test is switched on first and the virtual clock moved 500 ms before the two mode
        // writes.
        harness.port->write(Mac165SMCWriteOperation::setForceTest(true));
        harness.clock.advance(Duration::milliseconds(500));
        harness.port->write(Mac165SMCWriteOperation::setMode(Mac165FanChannel::fan0, Mac165FanMode::manual));
        harness.port->write(Mac165SMCWriteOperation::setMode(Mac165FanChannel::fan1, Mac165FanMode::manual));
        // Clearing the log makes later harness.writes() checks see only the adapter's writes;
        // without it the expectation of no writes after creation would fail.
        harness.device.clearCommandLog();
    }

    test::Mac165DeviceHarness harness;
};

// A full cycle: the read-only probe at creation, acquisition, an update, restoration and a fresh
// acquisition.
TEST_F(DeviceAdapterTest, TakesDrivesAndGivesBackTheFans) {
    const auto adapter = makeAdapter();
    EXPECT_EQ(adapter->readiness(), Readiness::appleOwned);
    // The readiness probe issues no write.
    EXPECT_TRUE(harness.writes().empty());
    EXPECT_EQ(applyTo(*adapter, 10000), resultOf(HardwareControlApplyResult::applied));
    // A demand of 0 is not applied as given: it comes back raised, and fan 0's target reads 5527
    // afterwards.
    EXPECT_EQ(applyTo(*adapter, 0), resultOf(HardwareControlApplyResult::raisedToSafetyFloor));
    EXPECT_EQ(harness.device.status().fans[0].target, 5527.0f);
    EXPECT_EQ(adapter->restoreAppleOwnership(), AppleOwnershipRestoreStatus::verifiedAppleOwned);
    EXPECT_EQ(adapter->readiness(), Readiness::appleOwned);
    // A verified restoration leaves force-test off on the device.
    EXPECT_EQ(harness.device.status().forceTest, 0);
    // Control is taken afresh after a verified restoration, never below what the fans still run at.
    EXPECT_EQ(applyTo(*adapter, 5000), resultOf(HardwareControlApplyResult::raisedToSafetyFloor));
}

TEST_F(DeviceAdapterTest, AnOverrideFoundAtCreationMustBeRestoredFirst) {
    leaveOverride();
    const auto adapter = makeAdapter();
    // The probe sees force-test on and both fans manual, so the adapter starts in
    // recoveryRequired.
    EXPECT_EQ(adapter->readiness(), Readiness::recoveryRequired);
    // In recoveryRequired apply is refused with the adapter's own error and, as the next line
    // checks, writes nothing.
    EXPECT_EQ(applyTo(*adapter, 5000), errorOf(AdapterKind::controlUnavailable));
    EXPECT_TRUE(harness.writes().empty());
    EXPECT_EQ(adapter->restoreAppleOwnership(), AppleOwnershipRestoreStatus::verifiedAppleOwned);
    // Restoration issues exactly the harness's expected restoring sequence, after which control
    // can be taken.
    EXPECT_EQ(harness.writes(), test::mac165RestoringLoggedWrites());
    EXPECT_EQ(adapter->readiness(), Readiness::appleOwned);
    EXPECT_EQ(applyTo(*adapter, 5000), resultOf(HardwareControlApplyResult::applied));
}

TEST_F(DeviceAdapterTest, AFailedProbeLeavesTheAdapterUnavailableForGood) {
    // The injected fault makes the creation probe fail. Unlike recoveryRequired, unavailable does
    // not change: a restore that reports verified leaves it, and apply still writes nothing.
    harness.inject("value FNum 3 times 1");
    const auto adapter = makeAdapter();
    EXPECT_EQ(adapter->readiness(), Readiness::unavailable);
    EXPECT_EQ(adapter->restoreAppleOwnership(), AppleOwnershipRestoreStatus::verifiedAppleOwned);
    EXPECT_EQ(adapter->readiness(), Readiness::unavailable);
    EXPECT_EQ(applyTo(*adapter, 5000), errorOf(AdapterKind::controlUnavailable));
    EXPECT_TRUE(harness.writes().empty());
}

TEST_F(DeviceAdapterTest, OnAPreviewReleaseControlIsNeverTakenButRestorationRuns) {
    leaveOverride();
    // Every context reports a preview release; readiness is unavailable, yet restoration still
    // sends the full restoring sequence and readiness stays unavailable afterwards.
    const auto adapter = makeAdapter(contexts(Mac165OperatingSystemChannel::preview));
    EXPECT_EQ(adapter->readiness(), Readiness::unavailable);
    EXPECT_EQ(applyTo(*adapter, 5000), errorOf(AdapterKind::controlUnavailable));
    EXPECT_EQ(adapter->restoreAppleOwnership(), AppleOwnershipRestoreStatus::verifiedAppleOwned);
    EXPECT_EQ(harness.writes(), test::mac165RestoringLoggedWrites());
    EXPECT_EQ(adapter->readiness(), Readiness::unavailable);
}

TEST_F(DeviceAdapterTest, AnUnconfirmedRestorationAfterAFailedAcquisitionRefusesControl) {
    const auto adapter = makeAdapter();
    // A stuck tachometer fails the acquisition and the ignored restoration leaves it unconfirmed,
    // so the adapter moves to recoveryRequired. Restoration keeps failing until the faults are
    // cleared, and its first verified success returns the adapter to appleOwned.
    harness.inject("tachometer-stuck 0");
    harness.inject("restoration ignored");
    EXPECT_EQ(applyTo(*adapter, 5000), reasonOf(ControlApplyFailureReason::tachometerResponseNotObserved));
    EXPECT_EQ(adapter->readiness(), Readiness::recoveryRequired);
    EXPECT_EQ(applyTo(*adapter, 5000), errorOf(AdapterKind::controlUnavailable));
    EXPECT_EQ(adapter->restoreAppleOwnership(), AppleOwnershipRestoreStatus::verificationFailed);
    EXPECT_EQ(adapter->readiness(), Readiness::recoveryRequired);
    harness.device.clearFaults();
    EXPECT_EQ(adapter->restoreAppleOwnership(), AppleOwnershipRestoreStatus::verifiedAppleOwned);
    EXPECT_EQ(adapter->readiness(), Readiness::appleOwned);
}

// A session whose outcomes a test chooses.
class ScriptedSession final : public Mac165ContinuousSessionControlling {
public:
    // Reports whatever currentState holds; tests set it directly to steer the adapter.
    Mac165ContinuousSessionState state() override { return currentState; }
    // The probe reports a ready, Apple-owned system, so every adapter built on this session starts
    // in appleOwned.
    Mac165ContinuousReadinessResult probeReadiness(const Mac165CandidateRuntimeContext&) override {
        return Mac165ContinuousReadinessResult::ready(Mac165ContinuousReadinessOwnership::appleOwned);
    }
    Mac165ContinuousDemandResult acquire(NormalizedDemand,
                                         const Mac165CandidateRuntimeContext& context) override {
        // Records the context so a test can check that the adapter passes its acquire context.
        acquiredWith = context;
        // Both acquire and update move the state to stateAfter and return next, so one setting
        // scripts whichever call the adapter makes.
        currentState = stateAfter;
        return next;
    }
    Mac165ContinuousDemandResult update(NormalizedDemand) override {
        // Counts update calls only; acquire leaves it unchanged.
        ++updates;
        currentState = stateAfter;
        return next;
    }
    // Records the context and reports success every time, letting a test check that restoration
    // uses the recovery context.
    Mac165ContinuousRestoreResult restore(const Mac165CandidateRuntimeContext& context) override {
        restoredWith = context;
        return Mac165ContinuousRestoreResult::restored();
    }

    Mac165ContinuousSessionState currentState = Mac165ContinuousSessionState::idle;
    Mac165ContinuousSessionState stateAfter = Mac165ContinuousSessionState::idle;
    Mac165ContinuousDemandResult next = Mac165ContinuousDemandResult::applied();
    std::optional<Mac165CandidateRuntimeContext> acquiredWith;
    std::optional<Mac165CandidateRuntimeContext> restoredWith;
    int updates = 0;
};

// Each row pairs a session failure with the engine reason the adapter must throw; both tachometer
// kinds map to tachometerResponseNotObserved, and appleOwnershipPreconditionFailed maps to
// ownershipStateContradictory.
TEST(AdapterMappingTest, EverySessionFailureHasItsEngineReason) {
    using Failure = Mac165ContinuousControlFailure;
    const std::pair<Failure, ControlApplyFailureReason> table[] = {
        {Failure(FailureKind::manualModeNotConfirmed, Mac165FanChannel::fan1),
         ControlApplyFailureReason::manualModeNotConfirmed},
        {Failure(FailureKind::targetReadbackMismatch, Mac165FanChannel::fan0),
         ControlApplyFailureReason::targetReadbackMismatch},
        {Failure(FailureKind::tachometerDirectionNotObserved, Mac165FanChannel::fan0),
         ControlApplyFailureReason::tachometerResponseNotObserved},
        {Failure(FailureKind::tachometerValueImplausible, Mac165FanChannel::fan1),
         ControlApplyFailureReason::tachometerResponseNotObserved},
        {Failure(FailureKind::hardwareProfileMismatch), ControlApplyFailureReason::hardwareProfileMismatch},
        {Failure(FailureKind::appleOwnershipPreconditionFailed),
         ControlApplyFailureReason::ownershipStateContradictory},
        {Failure(FailureKind::controlOwnershipLost), ControlApplyFailureReason::ownershipLost},
        {Failure(FailureKind::ioFailure), ControlApplyFailureReason::ioFailure},
        {Failure(FailureKind::restorePostconditionNotObserved),
         ControlApplyFailureReason::restorationNotConfirmed},
    };
    for (const auto& [failure, reason] : table) {
        auto session = std::make_unique<ScriptedSession>();
        // Every failure is reported with its restoration observed and stateAfter left idle, which
        // is why readiness stays appleOwned after each row.
        session->next = Mac165ContinuousDemandResult::failed(
            failure, Mac165CandidateRestorationStatus::candidatePostconditionObserved);
        // A new adapter for every row keeps one row's outcome from changing the next.
        Mac165FanControlHardwareAdapter adapter(std::move(session), contexts());
        // Names the row's failure if the expectation does not hold.
        EXPECT_EQ(applyTo(adapter, 5000), reasonOf(reason)) << describe(failure);
        EXPECT_EQ(adapter.readiness(), Readiness::appleOwned);
    }
}

TEST(AdapterMappingTest, TheSessionIsDrivenByItsStateWithTheRightContexts) {
    auto owned = std::make_unique<ScriptedSession>();
    auto* session = owned.get();
    Mac165FanControlHardwareAdapter adapter(std::move(owned), contexts());
    // The first apply sees the idle state and acquires; from then on the state reads
    // appControlled, so later applies go to update, as the count of 1 shows.
    session->stateAfter = Mac165ContinuousSessionState::appControlled;
    EXPECT_EQ(applyTo(adapter, 5000), resultOf(HardwareControlApplyResult::applied));
    EXPECT_EQ(session->acquiredWith, contexts().acquire);
    session->next = Mac165ContinuousDemandResult::raisedToSafetyFloor();
    EXPECT_EQ(applyTo(adapter, 5000), resultOf(HardwareControlApplyResult::raisedToSafetyFloor));
    EXPECT_EQ(session->updates, 1);
    session->next = Mac165ContinuousDemandResult::rejected(
        Mac165ContinuousControlRejection::of(Mac165ContinuousControlRejection::Kind::sessionNotActive));
    // A rejected demand becomes the adapter's sessionRejected error and leaves readiness
    // unchanged.
    EXPECT_EQ(applyTo(adapter, 5000), errorOf(AdapterKind::sessionRejected));
    EXPECT_EQ(adapter.readiness(), Readiness::appleOwned);

    // A failure that leaves a restoration owed turns the adapter to recovery.
    session->next = Mac165ContinuousDemandResult::failed(
        Mac165ContinuousControlFailure(FailureKind::ioFailure), Mac165CandidateRestorationStatus::unverified);
    // A failure with an unverified restoration, leaving the session in restorationRequired, throws
    // the engine reason and moves the adapter to recoveryRequired.
    session->stateAfter = Mac165ContinuousSessionState::restorationRequired;
    EXPECT_EQ(applyTo(adapter, 5000), reasonOf(ControlApplyFailureReason::ioFailure));
    EXPECT_EQ(adapter.readiness(), Readiness::recoveryRequired);
    EXPECT_EQ(adapter.restoreAppleOwnership(), AppleOwnershipRestoreStatus::verifiedAppleOwned);
    EXPECT_EQ(session->restoredWith, contexts().recovery);

    // A session that needs a restoration is not asked to apply.
    session->currentState = Mac165ContinuousSessionState::restorationRequired;
    // While the session reports restorationRequired, apply is refused without calling update, even
    // after the verified restore above, and readiness stays recoveryRequired.
    const int updates = session->updates;
    EXPECT_EQ(applyTo(adapter, 5000), errorOf(AdapterKind::restorationRequired));
    EXPECT_EQ(session->updates, updates);
    EXPECT_EQ(adapter.readiness(), Readiness::recoveryRequired);
}

TEST_F(DeviceAdapterTest, TheSafetyEngineDrivesTheFansThroughTheAdapter) {
    test::TemporaryFolder folder;
    // Held through the base interface so the recovery coordinator below can share the same
    // adapter.
    const std::shared_ptr<FanControlHardwareAdapter> adapter = makeAdapter();
    auto journal = std::make_shared<FileRecoveryJournal>(folder.path() / "helper-recovery");
    // The aliasing constructor with an empty owner points at the fixture's clock without owning
    // it, so nothing deletes it; the fixture outlives the engine.
    const std::shared_ptr<const MonotonicClock> clock(std::shared_ptr<void>{}, &harness.clock);
    HelperSafetyEngine engine(clock, std::make_shared<UUIDSessionIDGenerator>(), ControlLeasePolicy::helper(),
                              std::make_shared<RecoveryCoordinator>(adapter, journal));
    const auto acquired =
        engine.acquire(AcquireSessionRequest{.requestID = RequestID{UUID::random()},
                                             .clientInstanceID = ClientInstanceID{UUID::random()},
                                             .requestedLease = LeaseDuration::validatingNanoseconds(
                                                 Mac165ControlTimingBudget::requestedLeaseNanoseconds)});
    // get_if is null when acquisition was not granted, and the ASSERT stops the test before the
    // grant is used.
    const auto* grant = std::get_if<SessionAcquisitionResult::Acquired>(&acquired.value);
    ASSERT_NE(grant, nullptr);
    // Each update goes to the granted session; the calls below pass sequences 1 and 2 in order.
    const auto update = [&](std::uint64_t sequence, std::uint16_t demand) {
        return engine.update(
            ControlUpdateRequest{.sessionID = grant->grant.sessionID,
                                 .sequence = ControlSequence::validating(sequence),
                                 .demand = NormalizedDemand::validating(demand),
                                 .reasonDigest = ReasonDigest::validating(std::vector<std::uint8_t>(32, 1))});
    };
    EXPECT_TRUE(std::holds_alternative<UpdateControlResult::Applied>(update(1, 8000).value));
    // After the first applied update and before release, the journal records that an override may
    // be active for this session.
    EXPECT_EQ(journal->loadState(), RecoveryJournalState::overrideMayBeActive(grant->grant.sessionID));
    EXPECT_TRUE(std::holds_alternative<UpdateControlResult::Raised>(update(2, 0).value));
    // Release restores through the adapter; afterwards both the journal and the device show the
    // system back in control.
    EXPECT_EQ(engine.release(ReleaseSessionRequest{grant->grant.sessionID}),
              ReleaseSessionResult::restored(RestorationResult::appleOwnershipVerified()));
    EXPECT_EQ(journal->loadState(), RecoveryJournalState::appleOwnershipVerified());
    EXPECT_EQ(harness.device.status().forceTest, 0);
    EXPECT_EQ(harness.device.status().fans[1].mode, 0);
}

} // namespace
} // namespace orvella::mac165_fan_control_hardware_adapter_tests
