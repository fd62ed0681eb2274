// The physical candidate: one bounded upward test of both fans, and its restoration. Nothing in the
// helper creates it; it stands beside the continuous session as a self-contained alternative.
#pragma once

#include <FanControlContracts/NormalizedDemand.hpp>
#include <SMCWriteCandidate/Mac165CandidateContextValidator.hpp>
#include <SMCWriteCandidate/Mac165PhysicalTransaction.hpp>
#include <memory>
#include <mutex>

namespace orvella {

class Mac165PhysicalCandidateAdapter {
public:
    // Opens the device's controller connection (Mac165SMCIOError unavailable when it cannot).
    Mac165PhysicalCandidateAdapter();
    Mac165PhysicalCandidateAdapter(std::shared_ptr<Mac165TypedSMCPort> ioPort,
                                   std::shared_ptr<Mac165CandidateWaiter> waiter);

    Mac165PhysicalCandidateResult applyBoundedUpwardTest(NormalizedDemand demand,
                                                         const Mac165CandidateRuntimeContext& context);
    Mac165PhysicalCandidateResult restoreCandidateControl(const Mac165CandidateRuntimeContext& context);

private:
    std::shared_ptr<Mac165TypedSMCPort> port_;
    std::shared_ptr<Mac165CandidateWaiter> waiter_;
    Mac165CandidateContextValidator contextValidator_;
    Mac165PhysicalTransaction transaction_;
    std::mutex operationLock_;
};

} // namespace orvella
