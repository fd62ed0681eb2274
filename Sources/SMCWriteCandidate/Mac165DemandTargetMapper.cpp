// The demand mapping in unsigned 32-bit integer arithmetic.
#include <SMCWriteCandidate/Mac165CandidateProfile.hpp>
#include <SMCWriteCandidate/Mac165DemandTargetMapper.hpp>

namespace orvella {

Mac165CandidateTarget Mac165DemandTargetMapper::target(NormalizedDemand demand,
                                                       Mac165FanChannel channel) const {
    const auto bounds = Mac165CandidateProfile::reportedBounds(channel);
    const std::uint32_t span = bounds.maximumRPM - bounds.minimumRPM;
    // Adding 5000 before dividing by 10000 rounds half up. With bounds 1350 to 5777 and demand
    // 5000: (5000 × 4427 + 5000) / 10000 = 2214, giving 3564 rpm. The largest product, 44,270,000,
    // fits in 32 bits.
    const std::uint32_t rpm = bounds.minimumRPM + (std::uint32_t{demand.rawValue()} * span + 5000) / 10000;
    return {static_cast<std::uint16_t>(rpm)};
}

} // namespace orvella
