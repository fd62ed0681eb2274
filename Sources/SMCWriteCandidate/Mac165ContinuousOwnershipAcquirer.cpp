// Force-test, the settle, and the manual modes with read-back and retries.
#include <FanControlContracts/Mac165ControlTimingBudget.hpp>
#include <SMCWriteCandidate/Mac165ContinuousControlFailure.hpp>
#include <SMCWriteCandidate/Mac165ContinuousOwnershipAcquirer.hpp>
#include <SMCWriteCandidate/Mac165PhysicalPreflightReader.hpp>
#include <SMCWriteCandidate/Mac165RegisterReads.hpp>
#include <SMCWriteCandidate/Mac165SMCIOError.hpp>

namespace orvella {

namespace {

using Failure = Mac165ContinuousControlFailure;
namespace Budget = Mac165ControlTimingBudget;

} // namespace

// The steps run in order: write force-test on, wait for it to settle, make each fan manual from
// one shared attempt budget, re-read both modes, then confirm force-test reads back 1.
bool Mac165ContinuousOwnershipAcquirer::acquire() {
    try {
        port_.write(Mac165SMCWriteOperation::setForceTest(true));
    } catch (...) {
        // Any error from the force-test write, whatever its kind, is reported as ioFailure.
        throw Failure(Failure::Kind::ioFailure);
    }
    waiter_.wait(Budget::forceTestSettleNanoseconds);
    // The budget is shared across the fans. With a budget of 3, if fan0 needs two attempts, fan1
    // has one left, and a second refusal on fan1 throws manualModeNotConfirmed for fan1.
    std::int64_t budget = Budget::manualModeAttemptCount;
    for (const auto channel : allMac165FanChannels) {
        acquireManualMode(channel, budget);
    }
    // Both modes are read again after the loop, so a fan0 that dropped out of manual while fan1
    // was being set is still caught.
    verifyManualModes();
    const auto forceTest = readForceTest();
    // A value above 1 has already thrown ioFailure inside readForceTest, so 0 is the only
    // remaining failing case.
    if (forceTest == 0) {
        throw Failure(Failure::Kind::appleOwnershipPreconditionFailed);
    }
    return true;
}

void Mac165ContinuousOwnershipAcquirer::acquireManualMode(Mac165FanChannel channel, std::int64_t& budget) {
    // A fan that reaches this point with no attempts left fails before anything is written for it.
    if (budget < 1) {
        throw Failure(Failure::Kind::manualModeNotConfirmed, channel);
    }
    while (true) {
        bool refused = false;
        try {
            port_.write(Mac165SMCWriteOperation::setMode(channel, Mac165FanMode::manual));
        } catch (const Mac165SMCIOError& error) {
            // A known firmware refusal is worth another attempt; anything else means the path is broken.
            if (error.kind() != Mac165SMCIOError::Kind::firmware) {
                throw Failure(Failure::Kind::ioFailure);
            }
            // The write was refused, so no read-back is made and the loop falls through to the
            // retry check.
            refused = true;
        } catch (...) {
            throw Failure(Failure::Kind::ioFailure);
        }
        if (!refused) {
            std::uint8_t mode = 0;
            try {
                mode = Mac165PhysicalPreflightReader::readMode(port_, channel);
            } catch (...) {
                throw Failure(Failure::Kind::ioFailure);
            }
            // Mode 1 is taken as manual; any other read-back value counts as a failed attempt.
            if (mode == 1) {
                budget -= 1;
                return;
            }
        }
        // A budget below 2 means this was the last attempt, so the fan fails instead of waiting.
        // Each retry costs one unit, and a success also costs one.
        if (budget < 2) {
            throw Failure(Failure::Kind::manualModeNotConfirmed, channel);
        }
        waiter_.wait(Budget::modeRetryNanoseconds);
        budget -= 1;
    }
}

void Mac165ContinuousOwnershipAcquirer::verifyManualModes() {
    for (const auto channel : allMac165FanChannels) {
        std::uint8_t mode = 0;
        try {
            mode = Mac165PhysicalPreflightReader::readMode(port_, channel);
        } catch (...) {
            throw Failure(Failure::Kind::ioFailure);
        }
        if (mode != 1) {
            throw Failure(Failure::Kind::manualModeNotConfirmed, channel);
        }
    }
}

std::uint8_t Mac165ContinuousOwnershipAcquirer::readForceTest() {
    std::uint8_t forceTest = 0;
    try {
        forceTest = Mac165RegisterReads::readByte(port_, Mac165SMCRegister::forceTest);
    } catch (...) {
        throw Failure(Failure::Kind::ioFailure);
    }
    // Force-test is expected to read 0 or 1; any other byte is treated as a broken read.
    if (forceTest > 1) {
        throw Failure(Failure::Kind::ioFailure);
    }
    return forceTest;
}

} // namespace orvella
