// The downward step limit.
#include <SMCWriteCandidate/Mac165ContinuousTargetPlanner.hpp>
#include <algorithm>

namespace orvella {

std::pair<Mac165CandidateTarget, bool>
Mac165ContinuousTargetPlanner::target(NormalizedDemand demand, Mac165FanChannel channel,
                                      const Mac165ContinuousTargetSet& previous) const {
    const auto mapped = mapper.target(demand, channel);
    const std::uint16_t before = previous[channel].rpm;
    // The floor is 250 below the previous target, clamped at zero. A previous target of 1500 gives
    // 1250; a previous target of 200 gives 0.
    const Mac165CandidateTarget floor{static_cast<std::uint16_t>(
        before > mac165DownwardStepLimitRPM ? before - mac165DownwardStepLimitRPM : 0)};
    // The flag is true only when the floor exceeds the mapped target. Equal values report false.
    return {std::max(mapped, floor), mapped < floor};
}

} // namespace orvella
