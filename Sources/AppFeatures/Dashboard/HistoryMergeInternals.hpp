// The one merge behind both history merges: samples keyed by their monotonic timestamp and wall time, a
// later sample replacing an earlier one of equal key, ordered by wall time and thinned evenly.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvella::history_merge {

// Wall times compare by value (-0 equals +0). A NaN, which no clock gives but a peer may send, counts as
// later than every number and equal to any other NaN, so that sorting stays a strict weak order.
inline int compareWallTimes(double a, double b) {
    const bool aNaN = std::isnan(a);
    const bool bNaN = std::isnan(b);
    if (aNaN || bNaN) {
        return aNaN == bNaN ? 0 : (aNaN ? 1 : -1);
    }
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Positions kept of n ordered samples for a limit: every position when the limit is below 2 or not below
// n (except the limit 1, which keeps the last of two or more); otherwise `limit` positions
// (n - 1) * i / (limit - 1) for i = 0 ... limit - 1, rounded half away from zero, so the first and the
// last sample are always kept.
inline std::vector<std::size_t> evenlySampledPositions(std::size_t n, std::int64_t limit) {
    std::vector<std::size_t> positions;
    if (limit == 1 && n >= 2) {
        positions.push_back(n - 1);
        return positions;
    }
    if (limit < 2 || static_cast<std::uint64_t>(limit) >= n) {
        positions.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            positions[i] = i;
        }
        return positions;
    }
    const double last = static_cast<double>(n - 1);
    const double steps = static_cast<double>(limit - 1);
    positions.reserve(static_cast<std::size_t>(limit));
    for (std::int64_t i = 0; i < limit; ++i) {
        // The product first, then the division, as the thinning is defined.
        positions.push_back(static_cast<std::size_t>(std::round(last * static_cast<double>(i) / steps)));
    }
    return positions;
}

// Merges the samples in storage order (earlier lists first): the last stored sample of each key wins.
// Works on pointers and copies only the samples kept, so a merge of a few new samples into hundreds of
// held ones costs little more than copying the result. KeyOf gives (timestamp, wall time) of a sample.
template <typename Sample, typename KeyOf>
std::vector<Sample> merged(const std::vector<const Sample*>& stored, std::int64_t limit, KeyOf keyOf) {
    struct Entry {
        std::uint64_t timestamp;
        double wallTime;
        std::size_t order;
        const Sample* sample;
    };
    std::vector<Entry> entries;
    entries.reserve(stored.size());
    for (std::size_t order = 0; order < stored.size(); ++order) {
        const auto [timestamp, wallTime] = keyOf(*stored[order]);
        entries.push_back(Entry{timestamp, wallTime, order, stored[order]});
    }
    // Equal keys end up next to each other, the last stored at the end of its run.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (const int wall = compareWallTimes(a.wallTime, b.wallTime); wall != 0) {
            return wall < 0;
        }
        if (a.timestamp != b.timestamp) {
            return a.timestamp < b.timestamp;
        }
        return a.order < b.order;
    });
    std::vector<const Sample*> unique;
    unique.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const bool replacedByNext = i + 1 < entries.size() &&
                                    entries[i + 1].timestamp == entries[i].timestamp &&
                                    compareWallTimes(entries[i + 1].wallTime, entries[i].wallTime) == 0;
        if (!replacedByNext) {
            unique.push_back(entries[i].sample);
        }
    }
    std::vector<Sample> result;
    const auto positions = evenlySampledPositions(unique.size(), limit);
    result.reserve(positions.size());
    for (const auto position : positions) {
        result.push_back(*unique[position]);
    }
    return result;
}

} // namespace orvella::history_merge
