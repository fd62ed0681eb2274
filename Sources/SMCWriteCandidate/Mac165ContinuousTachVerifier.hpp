// Checks the tachometers: plausible readings always, and after the first write that each fan visibly
// moves towards its new target.
#pragma once

#include <SMCWriteCandidate/Mac165CandidateWaiter.hpp>
#include <SMCWriteCandidate/Mac165ContinuousTargetSet.hpp>
#include <SMCWriteCandidate/Mac165FanBaseline.hpp>
#include <SMCWriteCandidate/Mac165TypedSMCPort.hpp>
#include <span>

namespace orvella {

// Every operation throws Mac165ContinuousControlFailure (tachometerValueImplausible,
// tachometerDirectionNotObserved, hardwareProfileMismatch, ioFailure).
class Mac165ContinuousTachVerifier {
public:
    Mac165ContinuousTachVerifier(Mac165TypedSMCPort& port, Mac165CandidateWaiter& waiter)
        : port_(port), waiter_(waiter) {}

    void verifyPlausibility();
    // Up to 15 passes, 2 s apart, the first right after the write, over the fans still to move.
    void verifyInitialDirection(const Mac165ContinuousTargetSet& targets,
                                std::span<const Mac165FanBaseline> baselines);

private:
    // Finite and within 0 to 7221.25 rpm.
    float readPlausibleTachometer(Mac165FanChannel channel);

    Mac165TypedSMCPort& port_;
    Mac165CandidateWaiter& waiter_;
};

} // namespace orvella
