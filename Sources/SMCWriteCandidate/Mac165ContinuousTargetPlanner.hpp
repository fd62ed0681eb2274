// Plans an update's target: a target may rise without limit but falls by at most 250 rpm per update.
#pragma once

#include <FanControlContracts/NormalizedDemand.hpp>
#include <SMCWriteCandidate/Mac165ContinuousTargetSet.hpp>
#include <SMCWriteCandidate/Mac165DemandTargetMapper.hpp>
#include <cstdint>
#include <utility>

namespace orvella {

inline constexpr std::uint16_t mac165DownwardStepLimitRPM = 250;

struct Mac165ContinuousTargetPlanner {
    // The target and whether it was raised above what the demand maps to.
    std::pair<Mac165CandidateTarget, bool> target(NormalizedDemand demand, Mac165FanChannel channel,
                                                  const Mac165ContinuousTargetSet& previous) const;

    Mac165DemandTargetMapper mapper;
};

} // namespace orvella
