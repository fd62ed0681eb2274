// Cool Now deadlines.
#include <AgentServices/CoolNowSession.hpp>
#include <cstdint>
#include <limits>

namespace orvella {

CoolNowSession CoolNowSession::starting(CoolNowDuration duration, MonotonicInstant now,
                                        CoolingProfile returnProfile) {
    constexpr std::uint64_t nanosecondsPerSecond = 1'000'000'000;
    const std::uint64_t length = std::uint64_t{rawValue(duration)} * nanosecondsPerSecond;
    const std::uint64_t start = now.rawValue();
    const std::uint64_t end = start > std::numeric_limits<std::uint64_t>::max() - length
                                  ? std::numeric_limits<std::uint64_t>::max()
                                  : start + length;
    return CoolNowSession{duration, MonotonicInstant(end), returnProfile};
}

} // namespace orvella
