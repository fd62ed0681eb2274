// The continuous session against the virtual Mac16,5 on a hand-moved clock: a whole acquisition, updates
// and release, and every way it can fail, each followed by the restoration it owes. The device's command
// log shows what reached the controller.
#include <FanControlContracts/Mac165ControlTimingBudget.hpp>
#include <SMCWriteCandidate/Mac165ContinuousControlSession.hpp>
#include <SMCWriteCandidate/Mac165SMCValueCodec.hpp>
#include <SMCWriteCandidate/Testing/Mac165DeviceHarness.hpp>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace orvella::mac165_continuous_control_session_tests {
namespace {

using test::mac165Context;
using test::Mac165LoggedWrite;
using test::mac165RestoringLoggedWrites;
using Result = Mac165ContinuousDemandResult;
using Failure = Mac165ContinuousControlFailure;
using Kind = Mac165ContinuousControlFailure::Kind;
using Status = Mac165CandidateRestorationStatus;

constexpr auto fan0 = Mac165FanChannel::fan0;
constexpr auto fan1 = Mac165FanChannel::fan1;
// The status expected whenever a restoration ran and the system was seen to take the fans back.
constexpr auto observed = Status::candidatePostconditionObserved;

NormalizedDemand demand(std::uint16_t raw) {
    return NormalizedDemand::validating(raw);
}

// Target writes are logged as the controller's float encoding, so expected write lists are built
// with the same codec.
std::vector<std::uint8_t> floatBytes(float value) {
    const auto bytes = Mac165SMCValueCodec::encodeLittleEndianFloat32(value);
    return {bytes.begin(), bytes.end()};
}

class ContinuousSessionTest : public ::testing::Test {
public:
    // Whatever a case did: no write followed key information that differed from the register table,
    // and no acquisition wrote before its preflight had read everything.
    void TearDown() override {
        // Any case that wrote after a metadata mismatch fails here, even if its own expectations
        // passed.
        EXPECT_TRUE(harness.transport->writesAfterMetadataMismatch().empty());
        expectNothingWrittenBeforePreflight();
    }

    // Acquires with the default context, whose ownership evidence the session accepts.
    Result acquire(std::uint16_t raw) { return session.acquire(demand(raw), mac165Context()); }
    Mac165ContinuousRestoreResult release() {
        // Restores as a caller that believes an override may be active.
        return session.restore(mac165Context(Mac165OwnershipEvidence::candidateOverrideMayBeActive));
    }

    // Preflight reads only up to the fan 1 target; the first write comes after it.
    void expectNothingWrittenBeforePreflight(std::size_t from = 0) {
        const auto log = harness.log();
        std::optional<std::size_t> lastPreflightRead;
        for (std::size_t i = from; i < log.size(); ++i) {
            if (log[i].command == smc::writeCommand) {
                ASSERT_TRUE(lastPreflightRead) << "a write before the preflight read the fan 1 target";
                return;
            }
            if (log[i].command == smc::readCommand && log[i].key == smc::fourCharCode("F1Tg")) {
                lastPreflightRead = i;
            }
        }
    }

    // The log's last five writes are the restoring ones, and the system has the fans again.
    void expectRestored(std::size_t from = 0) {
        // Looks only at writes logged from `from` on. It then checks the device state too, so a
        // matching log alone is not enough.
        const auto writes = harness.writes(from);
        ASSERT_GE(writes.size(), 5u);
        EXPECT_EQ(std::vector<Mac165LoggedWrite>(writes.end() - 5, writes.end()),
                  mac165RestoringLoggedWrites());
        const auto status = harness.device.status();
        EXPECT_EQ(status.forceTest, 0);
        EXPECT_EQ(status.fans[0].mode, 0);
        EXPECT_EQ(status.fans[1].mode, 0);
    }

    test::Mac165DeviceHarness harness;
    // The session is built from the harness's members, so `harness` must stay declared before it.
    Mac165ContinuousControlSession session{harness.port, harness.waiter};
};

TEST_F(ContinuousSessionTest, AcquiresUpdatesWithBoundedFallsAndReleases) {
    // The probe reads the controller and reports system ownership without writing anything.
    ASSERT_EQ(session.probeReadiness(mac165Context(Mac165OwnershipEvidence::unknown)),
              Mac165ContinuousReadinessResult::ready(Mac165ContinuousReadinessOwnership::appleOwned));
    EXPECT_TRUE(harness.writes().empty());

    EXPECT_EQ(acquire(10000), Result::applied());
    EXPECT_EQ(session.state(), Mac165ContinuousSessionState::appControlled);
    expectNothingWrittenBeforePreflight();
    // Force-test, the settle, both modes manual, both targets; the fans at rest are seen to rise at the
    // first pass after one 2 s pause.
    const std::vector<Mac165LoggedWrite> acquisition{
        {"Ftst", {1}}, {"F0Md", {1}}, {"F1Md", {1}}, {"F0Tg", floatBytes(5777)}, {"F1Tg", floatBytes(5777)}};
    EXPECT_EQ(harness.writes(), acquisition);
    // The 0.5 s settle after the mode writes, then one 2 s tachometer pause.
    EXPECT_EQ(harness.waiter->waits, (std::vector<std::uint64_t>{500'000'000, 2'000'000'000}));

    // Demand 0 maps to 1350 rpm: each update lowers the targets by 250 rpm until they reach it.
    std::uint16_t expected = 5777;
    while (expected > 1350) {
        expected = std::max<std::uint16_t>(expected - 250, 1350);
        const auto before = harness.log().size();
        const auto result = session.update(NormalizedDemand::zero);
        EXPECT_EQ(result, expected > 1350 ? Result::raisedToSafetyFloor() : Result::applied())
            << describe(result);
        EXPECT_EQ(harness.writes(before), (std::vector<Mac165LoggedWrite>{{"F0Tg", floatBytes(expected)},
                                                                          {"F1Tg", floatBytes(expected)}}));
        harness.clock.advance(Duration::seconds(2));
    }
    // A rise is not limited.
    EXPECT_EQ(session.update(NormalizedDemand::maximum), Result::applied());
    EXPECT_EQ(harness.device.status().fans[1].target, 5777.0f);

    const auto before = harness.log().size();
    EXPECT_EQ(release(), Mac165ContinuousRestoreResult::restored());
    EXPECT_EQ(session.state(), Mac165ContinuousSessionState::idle);
    // The restoring writes are exactly the five expected ones, with nothing else mixed in.
    EXPECT_EQ(harness.writes(before), mac165RestoringLoggedWrites());
    expectRestored();
    // At rest under the system's control a release writes nothing.
    const auto afterwards = harness.log().size();
    // Once the system owns the fans, a second release only reads.
    EXPECT_EQ(release(), Mac165ContinuousRestoreResult::alreadyAppleOwned());
    EXPECT_TRUE(harness.writes(afterwards).empty());
}

TEST_F(ContinuousSessionTest, TheFirstTargetNeverSlowsAFanAndLaterOnesFallStepByStep) {
    // The system runs both fans near 3000 rpm; the demand maps to 2000.
    harness.device.pinTemperature(66.772);
    harness.clock.advance(Duration::seconds(10));
    const auto status = harness.device.status();
    ASSERT_EQ(status.fans[0].target, 3000.0f);
    // The first target is the ceiling of the higher of fan 0's tachometer and its 3000 rpm target.
    const auto first = static_cast<std::uint16_t>(std::ceil(std::max(status.fans[0].actual, 3000.0f)));

    EXPECT_EQ(acquire(1468), Result::raisedToSafetyFloor());
    EXPECT_EQ(harness.device.status().fans[0].target, static_cast<float>(first));
    // Each update lowers both targets by 250 rpm from that first value until 2000 is reached. Only
    // the update that lands on 2000 reports applied.
    for (int step = 1;; ++step) {
        const auto result = session.update(demand(1468));
        const int expected = std::max(2000, first - 250 * step);
        EXPECT_EQ(harness.device.status().fans[0].target, static_cast<float>(expected));
        EXPECT_EQ(harness.device.status().fans[1].target, static_cast<float>(expected));
        if (expected == 2000) {
            EXPECT_EQ(result, Result::applied());
            break;
        }
        EXPECT_EQ(result, Result::raisedToSafetyFloor());
    }
}

// Fan 0's mode is never confirmed, so all 100 attempts go to it and fan 1 is never tried. The
// total of 10.4 s is the 0.5 s settle plus 99 pauses of 0.1 s.
TEST_F(ContinuousSessionTest, ManualModeNotConfirmedAfterTheSharedAttemptBudget) {
    harness.inject("mode-not-sticking 0");
    EXPECT_EQ(acquire(5000), Result::failed(Failure(Kind::manualModeNotConfirmed, fan0), observed));
    EXPECT_EQ(session.state(), Mac165ContinuousSessionState::idle);
    const auto writes = harness.writes();
    EXPECT_EQ(std::count(writes.begin(), writes.end(), Mac165LoggedWrite{"F0Md", {1}}), 100);
    EXPECT_EQ(std::count(writes.begin(), writes.end(), Mac165LoggedWrite{"F1Md", {1}}), 0);
    // The settle and 99 pauses; the restoration saw the system at its first check.
    EXPECT_EQ(harness.waiter->total(), 10'400'000'000u);
    expectNothingWrittenBeforePreflight();
    expectRestored();
}

TEST_F(ContinuousSessionTest, AFanThatTakesTheWholeBudgetLeavesNoAttemptForTheOther) {
    // Fan 0 confirms only at its 100th attempt, which uses up the shared budget, so the failure
    // names fan 1 even though fan 1 was never written.
    harness.inject("mode-not-sticking 0 times 99");
    EXPECT_EQ(acquire(5000), Result::failed(Failure(Kind::manualModeNotConfirmed, fan1), observed));
    const auto writes = harness.writes();
    EXPECT_EQ(std::count(writes.begin(), writes.end(), Mac165LoggedWrite{"F0Md", {1}}), 100);
    EXPECT_EQ(std::count(writes.begin(), writes.end(), Mac165LoggedWrite{"F1Md", {1}}), 0);
    expectRestored();
}

TEST_F(ContinuousSessionTest, TargetReadbackMismatchAfterTwentyOnePasses) {
    // Demand 3728 maps to 1350 + 1650.4, which rounds to 3000; the injected offset makes fan 1
    // read back 3000.1.
    harness.inject("target-offset 1 0.1"); // 3000.1 for 3000
    EXPECT_EQ(acquire(3728), Result::failed(Failure(Kind::targetReadbackMismatch, fan1), observed));
    const auto log = harness.log();
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const auto& e) {
                                return e.command == smc::readCommand && e.key == smc::fourCharCode("F1Tg");
                            }),
              1 + 21); // the preflight's read and the 21 passes
    // The settle, then 20 pauses of 0.1 s between the 21 passes.
    EXPECT_EQ(harness.waiter->total(), 500'000'000u + 20 * 100'000'000u);
    expectNothingWrittenBeforePreflight();
    expectRestored();
}

TEST_F(ContinuousSessionTest, AReadbackThatBecomesExactOnTheLastPassSucceeds) {
    harness.inject("target-offset 0 0.1 times 21");
    EXPECT_EQ(acquire(3728), Result::applied());
    // Index 0 is the settle, so index 20 is the 20th readback pause, just before the 21st and last
    // pass.
    EXPECT_EQ(harness.waiter->waits[1 + 19], 100'000'000u);
}

TEST_F(ContinuousSessionTest, TachometerDirectionNotSeenInFifteenPasses) {
    harness.inject("tachometer-stuck 0");
    EXPECT_EQ(acquire(5000), Result::failed(Failure(Kind::tachometerDirectionNotObserved, fan0), observed));
    // The settle, then 14 pauses of 2 s between the 15 passes.
    EXPECT_EQ(harness.waiter->waits.size(), 15u);
    // 0.5 s plus 14 × 2 s gives 28.5 s before the direction failure.
    EXPECT_EQ(harness.waiter->total(), 500'000'000ull + 14 * 2'000'000'000ull);
    expectNothingWrittenBeforePreflight();
    expectRestored();
}

TEST_F(ContinuousSessionTest, AnImplausibleTachometerAtPreflightStopsBeforeAnyWrite) {
    harness.inject("value F1Ac 7221.5");
    // The faulty tachometer is caught during preflight, so nothing is written and no restoration
    // is owed.
    EXPECT_EQ(acquire(5000),
              Result::failed(Failure(Kind::tachometerValueImplausible, fan1), Status::notRequired));
    EXPECT_TRUE(harness.writes().empty());
    EXPECT_EQ(session.state(), Mac165ContinuousSessionState::idle);
}

TEST_F(ContinuousSessionTest, AnImplausibleTachometerAfterAWriteIsRestored) {
    ASSERT_EQ(acquire(5000), Result::applied());
    const auto before = harness.log().size();
    harness.inject("value F0Ac nan");
    // A NaN tachometer after control was taken ends the session, and the restoring writes follow
    // the update's own.
    EXPECT_EQ(session.update(demand(6000)),
              Result::failed(Failure(Kind::tachometerValueImplausible, fan0), observed));
    EXPECT_EQ(session.state(), Mac165ContinuousSessionState::idle);
    expectRestored(before);
}

struct ProfileCase {
    const char* name;
    const char* fault;
};

class PreflightProfileTest : public ContinuousSessionTest,
                             public ::testing::WithParamInterface<ProfileCase> {};

// Each fault makes one register's value or key information disagree with a Mac16,5. Preflight
// refuses before any write, and the session stays idle.
TEST_P(PreflightProfileTest, AControllerThatIsNotAMac165IsNeverWritten) {
    harness.inject(GetParam().fault);
    EXPECT_EQ(acquire(5000), Result::failed(Failure(Kind::hardwareProfileMismatch), Status::notRequired));
    EXPECT_TRUE(harness.writes().empty());
    EXPECT_EQ(session.state(), Mac165ContinuousSessionState::idle);
}

INSTANTIATE_TEST_SUITE_P(Faults, PreflightProfileTest,
                         ::testing::Values(ProfileCase{"threeFans", "value FNum 3"},
                                           ProfileCase{"minimum", "value F0Mn 1349.5"},
                                           ProfileCase{"maximum", "value F1Mx 5778"},
                                           ProfileCase{"negativeTachometer", "value F0Ac -1"},
                                           ProfileCase{"targetAboveMaximum", "value F1Tg 5778"},
                                           ProfileCase{"nanTarget", "value F0Tg nan"},
                                           ProfileCase{"targetAttributes", "metadata F0Tg 4 flt_ 0xD0"},
                                           ProfileCase{"modeType", "metadata F1Md 1 flt_ 0xD0"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ContinuousSessionTest, ForeignOwnershipAtPreflightIsRefusedWithoutAWrite) {
    // Force-test already on, or a fan already manual, means something else holds the fans. Faults
    // are cleared between the two rounds so each is tested alone.
    for (const char* fault : {"value Ftst 1", "value F1Md 1"}) {
        harness.inject(fault);
        EXPECT_EQ(acquire(5000),
                  Result::failed(Failure(Kind::appleOwnershipPreconditionFailed), Status::notRequired));
        harness.device.clearFaults();
    }
    EXPECT_TRUE(harness.writes().empty());
}

TEST_F(ContinuousSessionTest, NoWriteFollowsAMetadataMismatch) {
    ASSERT_EQ(acquire(5000), Result::applied());
    const auto before = harness.log().size();
    harness.inject("metadata F0Tg 4 flt_ 0xD0");
    // The writer refuses the fan 0 target; the restoration skips clearing it but hands back the rest.
    EXPECT_EQ(session.update(demand(6000)), Result::failed(Failure(Kind::ioFailure), observed));
    EXPECT_EQ(harness.writes(before),
              (std::vector<Mac165LoggedWrite>{
                  {"F0Md", {0}}, {"F1Md", {0}}, {"F1Tg", {0, 0, 0, 0}}, {"Ftst", {0}}}));
    EXPECT_EQ(session.state(), Mac165ContinuousSessionState::idle);
}

TEST_F(ContinuousSessionTest, TakeBackBySystemEndsTheSessionWithoutAWrite) {
    ASSERT_EQ(acquire(5000), Result::applied());
    // The system reclaims the fans. The next update sees the loss and ends without writing, since
    // nothing needs handing back.
    harness.device.takeBack();
    const auto before = harness.log().size();
    EXPECT_EQ(session.update(demand(6000)),
              Result::failed(Failure(Kind::controlOwnershipLost), Status::notRequired));
    EXPECT_TRUE(harness.writes(before).empty());
    EXPECT_EQ(session.state(), Mac165ContinuousSessionState::idle);
    // After the loss the session is idle, so updates are refused until a new acquisition.
    EXPECT_EQ(session.update(demand(6000)), Result::rejected(Mac165ContinuousControlRejection::of(
                                                Mac165ContinuousControlRejection::Kind::sessionNotActive)));
    // The next demand acquires afresh.
    EXPECT_EQ(acquire(6000), Result::applied());
}

TEST_F(ContinuousSessionTest, TakeBackDuringTheSettleLeavesTheModesUnconfirmed) {
    // The take-back at 0.3 s falls inside the 0.5 s settle, so fan 0's manual mode is never
    // confirmed.
    harness.device.takeBackAfter(300'000'000);
    EXPECT_EQ(acquire(5000), Result::failed(Failure(Kind::manualModeNotConfirmed, fan0), observed));
    expectRestored();
}

TEST_F(ContinuousSessionTest, OwnershipLostToAnInconsistentStateIsRestored) {
    ASSERT_EQ(acquire(5000), Result::applied());
    // Force-test stays on but one fan is back in automatic mode.
    const std::array<std::uint8_t, 1> automatic{0};
    // Writes F1Md = 0 straight to the device, bypassing the session; a result of 0 means the call
    // itself succeeded.
    smc::SMCCallStructure call{.key = smc::fourCharCode("F1Md"), .dataSize = 1, .command = smc::writeCommand};
    std::copy(automatic.begin(), automatic.end(), call.data.begin());
    ASSERT_EQ(harness.device.call(call, 0).result, 0);
    const auto before = harness.log().size();
    EXPECT_EQ(session.update(demand(6000)),
              Result::failed(Failure(Kind::appleOwnershipPreconditionFailed), observed));
    EXPECT_EQ(harness.writes(before), mac165RestoringLoggedWrites());
    expectRestored();
}

struct IOCase {
    const char* name;
    const char* fault;
    // Whether the restoration can still reach the controller.
    bool restorable;
};

class UpdateIOFailureTest : public ContinuousSessionTest, public ::testing::WithParamInterface<IOCase> {};

TEST_P(UpdateIOFailureTest, AnInputOutputFailureDuringAnUpdateIsAnsweredByARestoration) {
    ASSERT_EQ(acquire(5000), Result::applied());
    const auto before = harness.log().size();
    harness.inject(GetParam().fault);
    // Transient faults end the update with an observed restoration and an idle session. A fault
    // that never clears leaves the restoration unverified.
    const auto result = session.update(demand(6000));
    if (GetParam().restorable) {
        EXPECT_EQ(result, Result::failed(Failure(Kind::ioFailure), observed)) << describe(result);
        EXPECT_EQ(session.state(), Mac165ContinuousSessionState::idle);
        expectRestored(before);
        return;
    }
    // Six checks and five pauses see nothing; the session owes a restoration and refuses the rest.
    EXPECT_EQ(result, Result::failed(Failure(Kind::ioFailure), Status::unverified)) << describe(result);
    // Two waits come from the acquisition (settle and tachometer pause), and five from the
    // restoration's unanswered checks.
    EXPECT_EQ(harness.waiter->waits.size(), 2u + 5u);
    EXPECT_EQ(session.state(), Mac165ContinuousSessionState::restorationRequired);
    // While a restoration is owed, acquisition is refused, and a failed release keeps the debt.
    EXPECT_EQ(acquire(5000), Result::rejected(Mac165ContinuousControlRejection::of(
                                 Mac165ContinuousControlRejection::Kind::sessionAlreadyActive)));
    EXPECT_EQ(release(), Mac165ContinuousRestoreResult::failed(Failure(Kind::ioFailure)));
    EXPECT_EQ(session.state(), Mac165ContinuousSessionState::restorationRequired);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, UpdateIOFailureTest,
    ::testing::Values(IOCase{"firmwareErrorOnTargetWrite", "result F0Tg write 0x01 times 1", true},
                      IOCase{"notWritable", "result F1Tg write 0x86 times 1", true},
                      IOCase{"returnCodeOnce", "transport return-code 0xE00002BC times 1", true},
                      IOCase{"shortReplyOnce", "transport short times 1", true},
                      IOCase{"droppedConnection", "transport drop times 1", true},
                      IOCase{"lateReply", "transport delay 3000 times 1", true},
                      IOCase{"returnCodeAlways", "transport return-code 0xE00002BC", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ContinuousSessionTest, AKeySizeRefusalOfATargetWriteIsJudgedByTheReadback) {
    ASSERT_EQ(acquire(5000), Result::applied());
    // With `apply` the refused write still takes effect, so the readback matches and the update
    // succeeds. Without it, fan 1's readback disagrees and the update fails.
    harness.inject("result F0Tg write 0x87 apply times 1");
    EXPECT_EQ(session.update(demand(6000)), Result::applied());
    harness.inject("result F1Tg write 0x87 times 1");
    EXPECT_EQ(session.update(demand(7000)),
              Result::failed(Failure(Kind::targetReadbackMismatch, fan1), observed));
}

TEST_F(ContinuousSessionTest, UnknownFirmwareBytesEndTheStepAtOnce) {
    // This result byte stops the step at the first F0Md write, with no retry.
    harness.inject("result F0Md write 0x42");
    EXPECT_EQ(acquire(5000), Result::failed(Failure(Kind::ioFailure), observed));
    const auto writes = harness.writes();
    EXPECT_EQ(std::count(writes.begin(), writes.end(), Mac165LoggedWrite{"F0Md", {1}}), 1);
    expectNothingWrittenBeforePreflight();
    // The fault also refuses the restoring mode write of fan 0, which was never made manual.
    expectRestored();

    harness.device.clearFaults();
    harness.device.clearCommandLog();
    // The same byte on fan count information stops preflight, so nothing is written and no
    // restoration is owed.
    harness.inject("result FNum info 0x42");
    EXPECT_EQ(acquire(5000), Result::failed(Failure(Kind::ioFailure), Status::notRequired));
    EXPECT_TRUE(harness.writes().empty());
}

TEST_F(ContinuousSessionTest, AFailedRestorationLeavesARestorationOwedUntilOneSucceeds) {
    harness.inject("tachometer-stuck 1");
    // The tachometer failure triggers a restoration that the device ignores, so it cannot be
    // verified.
    harness.inject("restoration ignored");
    EXPECT_EQ(acquire(5000),
              Result::failed(Failure(Kind::tachometerDirectionNotObserved, fan1), Status::unverified));
    EXPECT_EQ(session.state(), Mac165ContinuousSessionState::restorationRequired);
    EXPECT_EQ(release(),
              Mac165ContinuousRestoreResult::failed(Failure(Kind::restorePostconditionNotObserved)));
    // Once the device honors restorations again, the owed release succeeds and the session returns
    // to idle.
    harness.device.clearFaults();
    EXPECT_EQ(release(), Mac165ContinuousRestoreResult::restored());
    EXPECT_EQ(session.state(), Mac165ContinuousSessionState::idle);
    expectRestored();
}

TEST_F(ContinuousSessionTest, RefusalsTouchNothing) {
    using Rejection = Mac165ContinuousControlRejection;
    // Every refusal here is decided from the context or the session state, without touching the
    // device, as the empty log confirms.
    auto preview = mac165Context();
    preview.operatingSystemChannel = Mac165OperatingSystemChannel::preview;
    EXPECT_EQ(session.acquire(demand(5000), preview),
              Result::rejected(Rejection::invalidContext(Mac165CandidateRejection::previewOperatingSystem)));
    for (const auto evidence :
         {Mac165OwnershipEvidence::candidateOverrideMayBeActive, Mac165OwnershipEvidence::unknown}) {
        EXPECT_EQ(session.acquire(demand(5000), mac165Context(evidence)),
                  Result::rejected(Rejection::of(Rejection::Kind::appleOwnershipNotObserved)));
    }
    EXPECT_EQ(session.update(demand(5000)),
              Result::rejected(Rejection::of(Rejection::Kind::sessionNotActive)));
    EXPECT_TRUE(harness.log().empty());

    ASSERT_EQ(acquire(5000), Result::applied());
    const auto before = harness.log().size();
    EXPECT_EQ(acquire(5000), Result::rejected(Rejection::of(Rejection::Kind::sessionAlreadyActive)));
    auto otherModel = mac165Context(Mac165OwnershipEvidence::candidateOverrideMayBeActive);
    otherModel.modelIdentifier = "Mac16,6";
    // A restore for another model is refused and leaves control with the app.
    EXPECT_EQ(session.restore(otherModel), Mac165ContinuousRestoreResult::rejected(Rejection::invalidContext(
                                               Mac165CandidateRejection::modelIdentifierMismatch)));
    EXPECT_EQ(session.state(), Mac165ContinuousSessionState::appControlled);
    // A restoration on a preview release of the system is allowed.
    preview.ownership = Mac165OwnershipEvidence::candidateOverrideMayBeActive;
    EXPECT_EQ(harness.log().size(), before);
    // The restore validator ignores the channel, so a preview release may still hand the fans
    // back.
    EXPECT_EQ(session.restore(preview), Mac165ContinuousRestoreResult::restored());
}

TEST_F(ContinuousSessionTest, ProbeAndRestoreReadTheFingerprint) {
    // A single force-test reading of 1 makes the probe report that recovery is required, not a
    // refusal.
    harness.inject("value Ftst 1 times 1");
    EXPECT_EQ(session.probeReadiness(mac165Context(Mac165OwnershipEvidence::unknown)),
              Mac165ContinuousReadinessResult::ready(Mac165ContinuousReadinessOwnership::recoveryRequired));
    harness.inject("value FNum 3 times 1");
    EXPECT_EQ(session.probeReadiness(mac165Context(Mac165OwnershipEvidence::unknown)),
              Mac165ContinuousReadinessResult::failed(Failure(Kind::hardwareProfileMismatch)));
    harness.inject("transport return-code 0xE00002BC times 1");
    // A failed release read leaves a restoration owed.
    EXPECT_EQ(release(), Mac165ContinuousRestoreResult::failed(Failure(Kind::ioFailure)));
    EXPECT_EQ(session.state(), Mac165ContinuousSessionState::restorationRequired);
    harness.inject("metadata FNum 4 ui8_ 0x80 times 1");
    EXPECT_TRUE(harness.writes().empty());
    // A key-information mismatch on the fan count fails the release. The fault lasts one read, so
    // the next release finds the system in charge and goes idle.
    EXPECT_EQ(release(), Mac165ContinuousRestoreResult::failed(Failure(Kind::hardwareProfileMismatch)));
    EXPECT_EQ(release(), Mac165ContinuousRestoreResult::alreadyAppleOwned());
    EXPECT_EQ(session.state(), Mac165ContinuousSessionState::idle);
    EXPECT_TRUE(harness.writes().empty());
}

TEST_F(ContinuousSessionTest, WorstCaseDurationsStayWithinTheTimingBudget) {
    // Every wait at its longest: fan 1's mode sticks only at the last attempt that still lets both fans
    // succeed, the fan 0 target reads back exactly only on the last pass, the tachometers never move,
    // and the restoration is never seen.
    harness.inject("mode-not-sticking 1 times 98");
    harness.inject("target-offset 0 0.1 times 21");
    harness.inject("tachometer-stuck *");
    harness.inject("restoration ignored");
    const auto start = harness.now();
    // The time to restoration adds up as 0.5 s settle, 98 mode pauses of 0.1 s, 20 readback pauses
    // of 0.1 s and 14 tachometer pauses of 2 s, which is 40.3 s. The ignored restoration adds the
    // last 5 s.
    EXPECT_EQ(acquire(5000),
              Result::failed(Failure(Kind::tachometerDirectionNotObserved, fan0), Status::unverified));
    const auto log = harness.log();
    // The first write of fan 0's mode back to 0 marks the start of the restoration.
    const auto restorationStart = std::find_if(log.begin(), log.end(), [](const auto& e) {
        return e.command == smc::writeCommand && e.key == smc::fourCharCode("F0Md") &&
               e.bytes == std::vector<std::uint8_t>{0};
    });
    ASSERT_NE(restorationStart, log.end());
    // Times are measured on the device log's clock, starting from its first entry.
    const auto deviceStart = log.front().timeNanoseconds;
    const auto applied = restorationStart->timeNanoseconds - deviceStart;
    const auto total = harness.now() - start;
    EXPECT_LE(applied, Mac165ControlTimingBudget::maximumInitialApplyWaitNanoseconds);
    EXPECT_LE(total, Mac165ControlTimingBudget::maximumApplyAndRestoreWaitNanoseconds);
    EXPECT_EQ(applied, 40'300'000'000u);
    EXPECT_EQ(total, 45'300'000'000u);
    RecordProperty("initialApplyNanoseconds", std::to_string(applied));
    RecordProperty("applyAndRestoreNanoseconds", std::to_string(total));

    // A mode that never sticks uses the whole ownership budget, then the restoration's.
    test::Mac165DeviceHarness other;
    // A separate harness gives this scenario a fresh device and clock.
    Mac165ContinuousControlSession second{other.port, other.waiter};
    other.inject("mode-not-sticking 0");
    other.inject("restoration ignored");
    const auto secondStart = other.now();
    EXPECT_EQ(second.acquire(demand(5000), mac165Context()),
              Result::failed(Failure(Kind::manualModeNotConfirmed, fan0), Status::unverified));
    // A mode that never sticks uses exactly the ownership budget, then the full restoration
    // budget.
    EXPECT_EQ(other.now() - secondStart,
              Mac165ControlTimingBudget::maximumOwnershipAcquisitionWaitNanoseconds +
                  Mac165ControlTimingBudget::maximumRestoreWaitNanoseconds);
}

} // namespace
} // namespace orvella::mac165_continuous_control_session_tests
