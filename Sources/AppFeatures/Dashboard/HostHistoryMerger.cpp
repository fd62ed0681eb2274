// The host-history merge.
#include <AppFeatures/Dashboard/HistoryMergeInternals.hpp>
#include <AppFeatures/Dashboard/HostHistoryMerger.hpp>
#include <utility>

namespace orvella::HostHistoryMerger {

std::vector<HostSample> merge(const std::vector<HostSample>& previous,
                              const std::vector<HostSample>& incremental, const HostSample& current) {
    // Pointers into the three inputs, in the order that decides which equal-keyed sample wins; the
    // inputs must outlive the merge, which copies only the samples it keeps.
    std::vector<const HostSample*> stored;
    stored.reserve(previous.size() + incremental.size() + 1);
    for (const auto& sample : previous) {
        stored.push_back(&sample);
    }
    for (const auto& sample : incremental) {
        stored.push_back(&sample);
    }
    stored.push_back(&current);
    return history_merge::merged(stored, limit, [](const HostSample& sample) {
        // The key is the raw monotonic timestamp and the wall time in seconds since the reference
        // date; two samples collapse to one only when both parts are equal.
        return std::pair{sample.timestamp.rawValue(), sample.wallTime.timeIntervalSinceReferenceDate()};
    });
}

} // namespace orvella::HostHistoryMerger
