// From a normalized demand to a fan target: 0 to 10000 onto the certified fans' 1350 to 5777 rpm.
#pragma once

#include <FanControlContracts/NormalizedDemand.hpp>
#include <SMCWriteCandidate/Mac165CandidateTarget.hpp>
#include <SMCWriteCandidate/Mac165FanChannel.hpp>

namespace orvella {

struct Mac165DemandTargetMapper {
    // 1350 + (d x 4427 + 5000) / 10000 in integer arithmetic: d x 0.4427 rounded half up. Both fans
    // get the same target.
    Mac165CandidateTarget target(NormalizedDemand demand, Mac165FanChannel channel) const;
};

} // namespace orvella
