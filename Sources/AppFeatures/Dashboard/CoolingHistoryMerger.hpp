// Joins the cooling history the app holds with a newer snapshot's into one list in time order, without
// duplicates, thinned evenly to a maximum count.
#pragma once

#include <DomainModels/CoolingHistorySample.hpp>
#include <cstdint>
#include <vector>

namespace orvella::CoolingHistoryMerger {

// Samples are keyed by timestamp and wall time: one of `incremental` replaces an equal-keyed one of
// `previous`, and within a list the later wins. The result is ordered by wall time, then timestamp, and
// thinned to `limit` samples, always keeping the oldest and the newest; a limit below 2 keeps everything
// (the limit 1 keeps only the newest). Pure; never fails.
std::vector<CoolingHistorySample> merge(const std::vector<CoolingHistorySample>& previous,
                                        const std::vector<CoolingHistorySample>& incremental,
                                        std::int64_t limit);

} // namespace orvella::CoolingHistoryMerger
