// The dormant adapter's plans and the physical candidate's bounded upward test on the virtual Mac16,5.
#include <SMCWriteCandidate/Mac165DormantCandidateAdapter.hpp>
#include <SMCWriteCandidate/Mac165PhysicalCandidateAdapter.hpp>
#include <SMCWriteCandidate/Testing/Mac165DeviceHarness.hpp>
#include <gtest/gtest.h>
#include <stdexcept>

namespace orvella::mac165_candidate_adapter_tests {
namespace {

using test::mac165Context;
using Evidence = Mac165OwnershipEvidence;
using Step = Mac165CandidateStep;
using StepKind = Mac165CandidateStep::Kind;
using Submission = Mac165CandidateSubmissionResult;
using Physical = Mac165PhysicalCandidateResult;
using PhysicalFailure = Mac165PhysicalCandidateFailure;
constexpr auto fan0 = Mac165FanChannel::fan0;
constexpr auto fan1 = Mac165FanChannel::fan1;

// Test double for the dormant adapter's port. It keeps every sequence handed to it so a test can
// compare the exact plan. Setting `failing` makes the next submission throw, which drives the
// adapter's PortFailure path.
class RecordingPlanPort final : public Mac165CandidateIOPort {
public:
    void submit(const Mac165CandidateSequence& sequence) override {
        // The throw happens before the push, so a failed submission is never recorded in
        // `submitted`.
        if (failing) {
            throw std::runtime_error("plan port down");
        }
        submitted.push_back(sequence);
    }
    bool failing = false;
    std::vector<Mac165CandidateSequence> submitted;
};

// Demand 5000 maps to 3564 rpm, the same value the mapper test expects. The plan checks ownership
// first, then the upward-only bound for each fan. It then acquires manual mode per fan, sets both
// targets and verifies them, with a failure policy that asks for restoration.
TEST(DormantCandidateAdapterTest, DescribesTheAcquisitionForTheMappedTarget) {
    auto port = std::make_shared<RecordingPlanPort>();
    Mac165DormantCandidateAdapter adapter(port);
    const Mac165CandidateTarget t{3564};
    const Mac165CandidateSequence expected{
        Mac165CandidateSequenceKind::acquireHypothesis,
        {Step::of(StepKind::requireAppleManagedPrecondition),
         Step::of(StepKind::requireUpwardOnlyTarget, fan0, t),
         Step::of(StepKind::requireUpwardOnlyTarget, fan1, t),
         Step::of(StepKind::acquireManualModeWithDirectThenForceTestFallback, fan0),
         Step::of(StepKind::acquireManualModeWithDirectThenForceTestFallback, fan1),
         Step::of(StepKind::setTarget, fan0, t), Step::of(StepKind::setTarget, fan1, t),
         Step::of(StepKind::verifyTargetAndTach, fan0, t), Step::of(StepKind::verifyTargetAndTach, fan1, t)},
        Mac165CandidateFailurePolicy::restoreHypothesis};
    // The Submitted result carries the same sequence the port recorded, and the port saw it
    // exactly once.
    EXPECT_EQ(adapter.apply(NormalizedDemand::validating(5000), mac165Context()),
              Submission{{Submission::Submitted{expected}}});
    EXPECT_EQ(port->submitted, std::vector<Mac165CandidateSequence>{expected});

    // Zero demand is refused outright; going back to zero is the job of restore, not of a new
    // target.
    EXPECT_EQ(adapter.apply(NormalizedDemand::zero, mac165Context()),
              Submission{{Submission::Rejected{Mac165CandidateRejection::zeroDemandRequiresRestore}}});
    // Maximum demand is otherwise acceptable, so this rejection comes only from the unknown
    // ownership evidence.
    EXPECT_EQ(adapter.apply(NormalizedDemand::maximum, mac165Context(Evidence::unknown)),
              Submission{{Submission::Rejected{Mac165CandidateRejection::appleOwnershipNotObserved}}});
    // From here on the port throws; the adapter turns that exception into PortFailure instead of
    // letting it escape.
    port->failing = true;
    EXPECT_EQ(adapter.apply(NormalizedDemand::maximum, mac165Context()),
              Submission{{Submission::PortFailure{}}});
}

// Only evidence that an override may be active produces a restore plan. Unknown and contradictory
// evidence are refused, and observed Apple management needs nothing.
TEST(DormantCandidateAdapterTest, RestoresOnlyWhereAnOverrideMayBeActive) {
    auto port = std::make_shared<RecordingPlanPort>();
    Mac165DormantCandidateAdapter adapter(port);
    EXPECT_EQ(adapter.restore(mac165Context(Evidence::unknown)),
              Submission{{Submission::Rejected{Mac165CandidateRejection::restorePreconditionUnavailable}}});
    EXPECT_EQ(adapter.restore(mac165Context(Evidence::contradictory)),
              Submission{{Submission::Rejected{Mac165CandidateRejection::restorePreconditionUnavailable}}});
    EXPECT_EQ(
        adapter.restore(mac165Context(Evidence::appleManagedObserved)),
        Submission{{Submission::NoOperationRequired{Mac165CandidateNoOperationReason::alreadyAppleManaged}}});
    // None of the three calls above reached the port.
    ASSERT_TRUE(port->submitted.empty());
    const auto result = adapter.restore(mac165Context(Evidence::candidateOverrideMayBeActive));
    ASSERT_EQ(port->submitted.size(), 1u);
    EXPECT_EQ(result, Submission{{Submission::Submitted{port->submitted[0]}}});
    EXPECT_EQ(port->submitted[0].kind, Mac165CandidateSequenceKind::restoreHypothesis);
    // Acquisition plans ask for restoration on failure; a restore plan instead stops and reports.
    EXPECT_EQ(port->submitted[0].failurePolicy, Mac165CandidateFailurePolicy::stopAndReport);
    EXPECT_EQ(port->submitted[0].steps.size(), 8u);
    // The restore plan has eight steps and ends by confirming that the system's own target control
    // is back.
    EXPECT_EQ(port->submitted[0].steps.back(), Step::of(StepKind::verifyAppleTargetControlObserved));
}

// Fixture sharing the harness's simulated device port and waiter with the physical adapter.
// `harness` is declared before `adapter`, so it is built first; the adapter's initializer reads
// its members.
class PhysicalCandidateTest : public ::testing::Test {
public:
    test::Mac165DeviceHarness harness;
    Mac165PhysicalCandidateAdapter adapter{harness.port, harness.waiter};
};

// The first write is fan 0's direct mode request, and the second turns force-test on. The count of
// one shows that fan 1 reuses the force-test that is already on.
TEST_F(PhysicalCandidateTest, TakesBothFansThroughForceTestWhenTheDirectModeIsRefused) {
    EXPECT_EQ(adapter.applyBoundedUpwardTest(NormalizedDemand::validating(5000), mac165Context()),
              Physical{{Physical::ControlAppliedAndVerified{}}});
    // The direct mode write is refused while force-test is off; force-test goes on once, for both fans.
    const auto writes = harness.writes();
    ASSERT_GE(writes.size(), 4u);
    EXPECT_EQ(writes[0], (test::Mac165LoggedWrite{"F0Md", {1}}));
    EXPECT_EQ(writes[1], (test::Mac165LoggedWrite{"Ftst", {1}}));
    EXPECT_EQ(std::count(writes.begin(), writes.end(), test::Mac165LoggedWrite{"Ftst", {1}}), 1);
    const auto status = harness.device.status();
    // 3564 rpm is the mapped target for demand 5000; fan 1 is in mode 1 (manual).
    EXPECT_EQ(status.fans[0].target, 3564.0f);
    EXPECT_EQ(status.fans[1].mode, 1);

    // Restoring with override evidence returns the fans and turns force-test off again.
    EXPECT_EQ(adapter.restoreCandidateControl(mac165Context(Evidence::candidateOverrideMayBeActive)),
              Physical{{Physical::RestoreCandidatePostconditionObserved{}}});
    EXPECT_EQ(harness.device.status().forceTest, 0);
}

// After 10 s at the pinned temperature the fans run near 3000 rpm. Demand 2000 maps to 2235, which
// is below that, so fan 0 fails the upward-only check. Because nothing was written, no restoration
// is needed.
TEST_F(PhysicalCandidateTest, RefusesAFanAlreadyAtOrAboveTheTargetWithoutAWrite) {
    // The system runs the fans near 3000 rpm; demand 5000 maps to 3564, demand 2000 to 2235.
    harness.device.pinTemperature(66.772);
    harness.clock.advance(Duration::seconds(10));
    EXPECT_EQ(adapter.applyBoundedUpwardTest(NormalizedDemand::validating(2000), mac165Context()),
              (Physical{{Physical::Failed{
                  PhysicalFailure(PhysicalFailure::Kind::upwardOnlyPreconditionFailed, fan0),
                  Mac165CandidateRestorationStatus::notRequired}}}));
    EXPECT_TRUE(harness.writes().empty());
    // Zero demand is rejected here as well, before any device access.
    EXPECT_EQ(adapter.applyBoundedUpwardTest(NormalizedDemand::zero, mac165Context()),
              Physical{{Physical::Rejected{Mac165CandidateRejection::zeroDemandRequiresRestore}}});
}

// With fan 1's tachometer stuck, the failure comes after writes. The adapter restores on its own,
// and its last five writes match the harness's restoring sequence.
TEST_F(PhysicalCandidateTest, AFailureAfterTheFirstWriteIsRestored) {
    harness.inject("tachometer-stuck 1");
    EXPECT_EQ(adapter.applyBoundedUpwardTest(NormalizedDemand::validating(5000), mac165Context()),
              (Physical{{Physical::Failed{
                  PhysicalFailure(PhysicalFailure::Kind::tachometerResponseNotObserved, fan1),
                  Mac165CandidateRestorationStatus::candidatePostconditionObserved}}}));
    const auto writes = harness.writes();
    EXPECT_EQ(std::vector<test::Mac165LoggedWrite>(writes.end() - 5, writes.end()),
              test::mac165RestoringLoggedWrites());
    // The automatic restoration left the system in charge, so an explicit restore with
    // Apple-managed evidence is a no-op.
    EXPECT_EQ(
        adapter.restoreCandidateControl(mac165Context(Evidence::appleManagedObserved)),
        Physical{{Physical::NoOperationRequired{Mac165CandidateNoOperationReason::alreadyAppleManaged}}});
}

} // namespace
} // namespace orvella::mac165_candidate_adapter_tests
