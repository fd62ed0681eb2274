// Time limits shared by agent and helper for the certified fan-control cell. Durations are
// nanoseconds of monotonic time. The waits nest: hardware work, plus an allowance for the lease,
// plus another allowance for the agent's reply time-out.
#pragma once

#include <cstdint>

namespace orvella::Mac165ControlTimingBudget {

inline constexpr std::uint64_t forceTestSettleNanoseconds = 500'000'000;
inline constexpr std::uint64_t modeRetryNanoseconds = 100'000'000;
// The counts are signed. In the asserts below, each count is combined with an unsigned duration,
// so the arithmetic is done in uint64.
inline constexpr std::int64_t manualModeAttemptCount = 100;
inline constexpr std::uint64_t targetReadbackObservationNanoseconds = 100'000'000;
inline constexpr std::int64_t targetReadbackObservationCount = 21;
inline constexpr std::uint64_t tachometerObservationNanoseconds = 2'000'000'000;
inline constexpr std::int64_t tachometerObservationCount = 15;
inline constexpr std::uint64_t restoreObservationNanoseconds = 1'000'000'000;
inline constexpr std::int64_t restoreObservationCount = 6;
inline constexpr std::uint64_t maximumOwnershipAcquisitionWaitNanoseconds = 10'400'000'000;
inline constexpr std::uint64_t maximumTachometerWaitNanoseconds = 28'000'000'000;
inline constexpr std::uint64_t maximumTargetReadbackWaitNanoseconds = 2'000'000'000;
inline constexpr std::uint64_t maximumInitialApplyWaitNanoseconds = 40'400'000'000;
inline constexpr std::uint64_t maximumRestoreWaitNanoseconds = 5'000'000'000;
inline constexpr std::uint64_t maximumApplyAndRestoreWaitNanoseconds = 45'400'000'000;
inline constexpr std::uint64_t orchestrationAllowanceNanoseconds = 5'000'000'000;
inline constexpr std::uint64_t requestedLeaseNanoseconds = 50'400'000'000;
inline constexpr std::uint64_t xpcReplyTimeoutNanoseconds = 55'400'000'000;

// A 500 ms settle plus 99 retry gaps of 100 ms gives 0.5 s + 9.9 s = 10.4 s, since 100 attempts
// have 99 gaps between them. Changing any constant here breaks an assert until the dependent
// totals are updated.
static_assert(maximumOwnershipAcquisitionWaitNanoseconds ==
              forceTestSettleNanoseconds + (manualModeAttemptCount - 1) * modeRetryNanoseconds);
// 15 observations 2 s apart span 14 gaps: 14 × 2 s = 28 s.
static_assert(maximumTachometerWaitNanoseconds ==
              (tachometerObservationCount - 1) * tachometerObservationNanoseconds);
// 21 readbacks 100 ms apart span 20 gaps: 20 × 0.1 s = 2 s.
static_assert(maximumTargetReadbackWaitNanoseconds ==
              (targetReadbackObservationCount - 1) * targetReadbackObservationNanoseconds);
// 10.4 s + 28 s + 2 s = 40.4 s.
static_assert(maximumInitialApplyWaitNanoseconds == maximumOwnershipAcquisitionWaitNanoseconds +
                                                        maximumTachometerWaitNanoseconds +
                                                        maximumTargetReadbackWaitNanoseconds);
// 6 observations 1 s apart span 5 gaps: 5 s.
static_assert(maximumRestoreWaitNanoseconds == (restoreObservationCount - 1) * restoreObservationNanoseconds);
static_assert(maximumApplyAndRestoreWaitNanoseconds ==
              maximumInitialApplyWaitNanoseconds + maximumRestoreWaitNanoseconds);
// 45.4 s of worst-case apply and restore plus a 5 s allowance gives 50.4 s.
static_assert(requestedLeaseNanoseconds ==
              maximumApplyAndRestoreWaitNanoseconds + orchestrationAllowanceNanoseconds);
// 50.4 s + 5 s = 55.4 s, so the reply time-out runs past the full requested lease.
static_assert(xpcReplyTimeoutNanoseconds == requestedLeaseNanoseconds + orchestrationAllowanceNanoseconds);

} // namespace orvella::Mac165ControlTimingBudget
