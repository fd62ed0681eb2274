// Choosing the workload that sets the cooling floor.
#include <WorkloadSignatures/WorkloadCoolingSignalBuilder.hpp>

namespace orvella {
namespace {

constexpr std::int64_t minimumOccurrences = 3;
constexpr double minimumConfidence = 0.6;
// With confidence at 0.6 the floor is 0.152 and at 0.95 it is 0.194, so an eligible match from the
// engine stays under the signal's 0.2 cap.
constexpr double baseFloor = 0.08;
constexpr double confidenceWeight = 0.12;

// A candidate or recently observed match never counts, however confident it is.
bool isEligible(const WorkloadSignatureMatch& match) {
    return match.activityState() == WorkloadActivityState::active &&
           match.maturity() != SignatureMaturity::learning && match.occurrenceCount() >= minimumOccurrences &&
           match.confidence() >= minimumConfidence;
}

} // namespace

WorkloadCoolingSignal
WorkloadCoolingSignalBuilder::signal(std::span<const WorkloadSignatureMatch> matches) const {
    const WorkloadSignatureMatch* chosen = nullptr;
    for (const WorkloadSignatureMatch& match : matches) {
        // A NaN confidence fails the 0.6 test in isEligible, so it is never chosen.
        if (isEligible(match) && (chosen == nullptr || match.confidence() > chosen->confidence())) {
            chosen = &match;
        }
    }
    if (chosen == nullptr) {
        // Floor 0 with no codes, which the signal constructor keeps at 0.
        return WorkloadCoolingSignal(0, {});
    }
    return WorkloadCoolingSignal(baseFloor + confidenceWeight * chosen->confidence(),
                                 {"confirmed_workload_signature"});
}

} // namespace orvella
