// One bounded, upward-only test of both fans: preflight, manual modes (directly, or through force-test
// when the controller refuses), one target, and the tachometers seen to rise; restored on any failure.
#pragma once

#include <FanControlContracts/NormalizedDemand.hpp>
#include <SMCWriteCandidate/Mac165CandidateWaiter.hpp>
#include <SMCWriteCandidate/Mac165DemandTargetMapper.hpp>
#include <SMCWriteCandidate/Mac165FanBaseline.hpp>
#include <SMCWriteCandidate/Mac165PhysicalCandidateFailure.hpp>
#include <SMCWriteCandidate/Mac165PhysicalPreflightReader.hpp>
#include <SMCWriteCandidate/Mac165PhysicalRestoration.hpp>
#include <SMCWriteCandidate/Mac165TypedSMCPort.hpp>
#include <span>

namespace orvella {

class Mac165PhysicalAcquisition {
public:
    Mac165PhysicalAcquisition(Mac165TypedSMCPort& port, Mac165CandidateWaiter& waiter,
                              Mac165DemandTargetMapper mapper = {})
        : port_(port), waiter_(waiter), mapper_(mapper) {}

    // Throws Mac165PhysicalCandidateFailure; every controller error inside is an ioFailure.
    void apply(NormalizedDemand demand, std::span<const Mac165FanBaseline> preflight);

private:
    void acquireManualMode(Mac165FanChannel channel, bool& forceTestEnabled);
    void forceTestFallback(Mac165FanChannel channel, bool& forceTestEnabled);
    std::uint8_t readMode(Mac165FanChannel channel);

    Mac165TypedSMCPort& port_;
    Mac165CandidateWaiter& waiter_;
    Mac165DemandTargetMapper mapper_;
};

class Mac165PhysicalTransaction {
public:
    Mac165PhysicalTransaction(Mac165TypedSMCPort& port, Mac165CandidateWaiter& waiter)
        : preflight_(port), acquisition_(port, waiter), restoration_(port, waiter) {}

    Mac165PhysicalCandidateResult apply(NormalizedDemand demand);
    Mac165CandidateRestorationStatus restore() { return restoration_.restore(); }

private:
    Mac165PhysicalPreflightReader preflight_;
    Mac165PhysicalAcquisition acquisition_;
    Mac165PhysicalRestoration restoration_;
};

} // namespace orvella
