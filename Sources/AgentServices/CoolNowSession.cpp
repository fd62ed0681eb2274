// Cool Now deadlines.
#include <AgentServices/CoolNowSession.hpp>
#include <algorithm>
#include <cstdint>
#include <limits>

namespace orvella {

namespace {
constexpr std::uint64_t nanosecondsPerSecond = 1'000'000'000;
}

CoolNowSession CoolNowSession::starting(CoolNowDuration duration, MonotonicInstant now,
                                        CoolingProfile returnProfile) {
    // Widening before the multiply keeps the product in 64 bits; for example, 300 s gives
    // 300'000'000'000 ns.
    const std::uint64_t length = std::uint64_t{rawValue(duration)} * nanosecondsPerSecond;
    const std::uint64_t start = now.rawValue();
    // This saturates instead of wrapping. A start near the top of the range gets the largest
    // instant, so the deadline never lands before the start.
    const std::uint64_t end = start > std::numeric_limits<std::uint64_t>::max() - length
                                  ? std::numeric_limits<std::uint64_t>::max()
                                  : start + length;
    return CoolNowSession{duration, MonotonicInstant(end), returnProfile};
}

std::optional<CoolNowStatus> CoolNowSession::status(MonotonicInstant now) const {
    // The deadline instant itself counts as ended. Below it, at least 1 ns is left, so the
    // subtraction cannot wrap.
    if (deadline <= now) {
        return std::nullopt;
    }
    constexpr std::uint64_t largest = std::numeric_limits<std::uint64_t>::max();
    const std::uint64_t left = deadline.rawValue() - now.rawValue();
    // Adding 999'999'999 rounds up: 1.2 s left shows 2 s, and exactly 2 s left stays 2 s. The
    // guard saturates instead of wrapping.
    const std::uint64_t rounded =
        left > largest - (nanosecondsPerSecond - 1) ? largest : left + (nanosecondsPerSecond - 1);
    // The cap keeps rounding from ever showing more seconds than were requested.
    const std::uint64_t seconds = std::min<std::uint64_t>(rounded / nanosecondsPerSecond, rawValue(duration));
    return CoolNowStatus(duration, static_cast<std::uint16_t>(seconds), returnProfile);
}

} // namespace orvella
