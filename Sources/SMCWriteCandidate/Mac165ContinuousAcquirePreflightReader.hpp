// Checks, without writing, that the controller is a two-fan Mac16,5 at rest under the system's control,
// and plans each fan's first target.
#pragma once

#include <FanControlContracts/NormalizedDemand.hpp>
#include <SMCWriteCandidate/Mac165CandidateProfile.hpp>
#include <SMCWriteCandidate/Mac165CandidateTarget.hpp>
#include <SMCWriteCandidate/Mac165DemandTargetMapper.hpp>
#include <SMCWriteCandidate/Mac165FanBaseline.hpp>
#include <SMCWriteCandidate/Mac165TypedSMCPort.hpp>

namespace orvella {

// The highest tachometer reading the helper believes.
inline constexpr float mac165PlausibleTachometerMaximumRPM = 7221.25f;

struct Mac165ContinuousFanPreflight {
    Mac165FanBaseline baseline;
    // Never below what the fan runs at or is targeted at now.
    Mac165CandidateTarget target;
    // The target was raised above what the demand maps to.
    bool raised = false;
    friend bool operator==(const Mac165ContinuousFanPreflight&,
                           const Mac165ContinuousFanPreflight&) = default;
};

// Both operations throw Mac165ContinuousControlFailure, or Mac165SMCIOError unconverted.
class Mac165ContinuousAcquirePreflightReader {
public:
    explicit Mac165ContinuousAcquirePreflightReader(Mac165TypedSMCPort& port,
                                                    Mac165DemandTargetMapper mapper = {})
        : port_(port), mapper_(mapper) {}

    // Fan count 2 and force-test off.
    void validateGlobalState();
    Mac165ContinuousFanPreflight readFan(Mac165FanChannel channel, NormalizedDemand demand);

private:
    Mac165ReportedFanBounds validatedBounds(Mac165FanChannel channel);

    Mac165TypedSMCPort& port_;
    Mac165DemandTargetMapper mapper_;
};

} // namespace orvella
