// The cooling-history merge.
#include <AppFeatures/Dashboard/CoolingHistoryMerger.hpp>
#include <AppFeatures/Dashboard/HistoryMergeInternals.hpp>
#include <utility>

namespace orvella::CoolingHistoryMerger {

// Lays out both lists' samples in one sequence, `previous` before `incremental`, and leaves
// keying, replacement, ordering and thinning to history_merge::merged.
std::vector<CoolingHistorySample> merge(const std::vector<CoolingHistorySample>& previous,
                                        const std::vector<CoolingHistorySample>& incremental,
                                        std::int64_t limit) {
    // Pointers into both argument vectors: valid for the whole call, which is all merged needs.
    // Putting `previous` first places an equal-keyed incremental sample later in the sequence,
    // where the header's contract has it win.
    std::vector<const CoolingHistorySample*> stored;
    stored.reserve(previous.size() + incremental.size());
    for (const auto& sample : previous) {
        stored.push_back(&sample);
    }
    for (const auto& sample : incremental) {
        stored.push_back(&sample);
    }
    // The key pairs the timestamp's raw value with the wall time's seconds since the reference
    // date, so two samples are duplicates only when both parts are equal.
    return history_merge::merged(stored, limit, [](const CoolingHistorySample& sample) {
        return std::pair{sample.timestamp().rawValue(), sample.wallTime().timeIntervalSinceReferenceDate()};
    });
}

} // namespace orvella::CoolingHistoryMerger
