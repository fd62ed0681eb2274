// Writes both fans' targets and insists on reading back exactly what was written.
#pragma once

#include <SMCWriteCandidate/Mac165CandidateWaiter.hpp>
#include <SMCWriteCandidate/Mac165ContinuousTargetSet.hpp>
#include <SMCWriteCandidate/Mac165TypedSMCPort.hpp>

namespace orvella {

class Mac165ContinuousTargetWriter {
public:
    Mac165ContinuousTargetWriter(Mac165TypedSMCPort& port, Mac165CandidateWaiter& waiter)
        : port_(port), waiter_(waiter) {}

    // Throws Mac165ContinuousControlFailure (targetReadbackMismatch, ioFailure).
    void apply(const Mac165ContinuousTargetSet& targets);

private:
    // Up to 21 passes over both fans, 0.1 s apart.
    void confirmExactReadback(const Mac165ContinuousTargetSet& targets);

    Mac165TypedSMCPort& port_;
    Mac165CandidateWaiter& waiter_;
};

} // namespace orvella
