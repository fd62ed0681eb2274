// Joins the host history the app holds with a newer snapshot's history and its current host sample, by
// the rules of the cooling-history merge, to at most 600 samples.
#pragma once

#include <DomainModels/HostSample.hpp>
#include <cstdint>
#include <vector>

namespace orvella::HostHistoryMerger {

inline constexpr std::int64_t limit = 600;

// Stores `previous`, then `incremental`, then `current` (which so wins over any equal-keyed sample), keyed
// by timestamp and wall time; orders by wall time, then timestamp; thins evenly to 600, always keeping the
// oldest and the newest.
std::vector<HostSample> merge(const std::vector<HostSample>& previous,
                              const std::vector<HostSample>& incremental, const HostSample& current);

} // namespace orvella::HostHistoryMerger
