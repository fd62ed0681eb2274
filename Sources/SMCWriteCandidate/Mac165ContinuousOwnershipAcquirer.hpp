// Takes the fans from the system: force-test on, then both fans manual, each read back, within one
// shared budget of attempts.
#pragma once

#include <SMCWriteCandidate/Mac165CandidateWaiter.hpp>
#include <SMCWriteCandidate/Mac165TypedSMCPort.hpp>

namespace orvella {

class Mac165ContinuousOwnershipAcquirer {
public:
    Mac165ContinuousOwnershipAcquirer(Mac165TypedSMCPort& port, Mac165CandidateWaiter& waiter)
        : port_(port), waiter_(waiter) {}

    // Whether force-test was switched on: always true when it returns. Throws
    // Mac165ContinuousControlFailure (manualModeNotConfirmed, appleOwnershipPreconditionFailed, ioFailure).
    bool acquire();

private:
    // Throws when the fan's mode could not be made manual; lowers the budget by the attempts used.
    void acquireManualMode(Mac165FanChannel channel, std::int64_t& budget);
    void verifyManualModes();
    std::uint8_t readForceTest();

    Mac165TypedSMCPort& port_;
    Mac165CandidateWaiter& waiter_;
};

} // namespace orvella
