// The restoration on the virtual Mac16,5: its five writes, skipped ones, and up to six checks a second apart.
#include <SMCWriteCandidate/Mac165PhysicalRestoration.hpp>
#include <SMCWriteCandidate/Testing/Mac165DeviceHarness.hpp>
#include <gtest/gtest.h>

namespace orvella::mac165_physical_restoration_tests {
namespace {

using Status = Mac165CandidateRestorationStatus;

// Each test gets a fresh harness, which SetUp puts into the manual, force-test state that the
// restoration must undo.
class RestorationTest : public ::testing::Test {
public:
    void SetUp() override {
        // Force-test on, both fans manual at 3000 rpm.
        harness.port->write(Mac165SMCWriteOperation::setForceTest(true));
        harness.clock.advance(Duration::milliseconds(500));
        for (const auto channel : allMac165FanChannels) {
            harness.port->write(Mac165SMCWriteOperation::setMode(channel, Mac165FanMode::manual));
            harness.port->write(Mac165SMCWriteOperation::setTarget(channel, 3000));
        }
        // Clearing the log here leaves only the restoration's own commands for harness.writes()
        // and harness.log() to compare.
        harness.device.clearCommandLog();
    }
    // A new restoration is built on each call, bound to the harness's port and waiter, so one test
    // can restore twice.
    Status restore() { return Mac165PhysicalRestoration(*harness.port, *harness.waiter).restore(); }

    test::Mac165DeviceHarness harness;
};

TEST_F(RestorationTest, AControllerThatAcceptsEverythingIsSeenAtTheFirstCheck) {
    EXPECT_EQ(restore(), Status::candidatePostconditionObserved);
    EXPECT_EQ(harness.writes(), test::mac165RestoringLoggedWrites());
    // No wait is recorded when the first check already passes, because waits fall only between
    // checks.
    EXPECT_TRUE(harness.waiter->waits.empty());
}

TEST_F(RestorationTest, ModesThatComeBackLateAreSeenAtTheFourthCheck) {
    harness.inject("restoration delayed 2.5");
    EXPECT_EQ(restore(), Status::candidatePostconditionObserved);
    // The waits are one second each in nanoseconds, so the checks run at 0, 1, 2 and 3 seconds,
    // and a delay of 2.5 is first past at the fourth.
    EXPECT_EQ(harness.waiter->waits, std::vector<std::uint64_t>(3, 1'000'000'000));
}

TEST_F(RestorationTest, AModeThatStaysManualIsUnverifiedAfterSixChecks) {
    harness.inject("restoration ignored");
    EXPECT_EQ(restore(), Status::unverified);
    // Six checks leave five waits between them.
    EXPECT_EQ(harness.waiter->waits, std::vector<std::uint64_t>(5, 1'000'000'000));
}

TEST_F(RestorationTest, ModeThreeCountsAsTheSystemsButForceTestMustBeOff) {
    harness.inject("value F1Md 3");
    EXPECT_EQ(restore(), Status::candidatePostconditionObserved);
    // Faults are cleared and SetUp is rerun so that the second half starts from the same manual,
    // force-test state without the first injection.
    harness.device.clearFaults();

    SetUp();
    harness.inject("result Ftst write 0x01");
    EXPECT_EQ(restore(), Status::unverified);
    const auto status = harness.device.status();
    // Force-test stays at 1 while both modes read 0, so modes at 0 alone do not make the
    // postcondition observed.
    EXPECT_EQ(status.forceTest, 1);
    EXPECT_EQ(status.fans[0].mode, 0);
    EXPECT_EQ(status.fans[1].mode, 0);
}

TEST_F(RestorationTest, AKeyWithOtherMetadataIsSkippedAndTheRestStillRun) {
    harness.inject("metadata F0Tg 4 flt_ 0xD0");
    EXPECT_EQ(restore(), Status::candidatePostconditionObserved);
    // F0Tg is missing from the writes, yet the other four still run in their order.
    EXPECT_EQ(harness.writes(), (std::vector<test::Mac165LoggedWrite>{
                                    {"F0Md", {0}}, {"F1Md", {0}}, {"F1Tg", {0, 0, 0, 0}}, {"Ftst", {0}}}));
}

TEST_F(RestorationTest, AControllerThatAnswersNothingIsUnverified) {
    harness.inject("transport return-code 0xE00002BC");
    EXPECT_EQ(restore(), Status::unverified);
    EXPECT_TRUE(harness.log().empty());
    // The log is empty, yet there are still five waits, so all six checks run when nothing
    // answers.
    EXPECT_EQ(harness.waiter->waits.size(), 5u);
}

} // namespace
} // namespace orvella::mac165_physical_restoration_tests
