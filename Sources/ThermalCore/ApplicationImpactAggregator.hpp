// Folds per-process impacts into one impact per application, so a browser or a build shows as one entry.
#pragma once

#include <DomainModels/ProcessImpact.hpp>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvella {

struct ApplicationImpactAggregator {
    static constexpr std::size_t maximumApplications = 20;
    static constexpr std::size_t maximumEvidenceLines = 4;

    // At most 20 grouped impacts, highest impact rank first. Processes group by the lower-cased bundle
    // identifier, or the lower-cased executable name without one; a group's identity has pid -1 and the
    // 64-bit FNV-1a hash of its key as start time, so it is the same from pass to pass.
    std::vector<ProcessImpact> aggregate(std::span<const ProcessImpact> impacts) const;

    // "bundle:<lower-cased bundle identifier>" or "executable:<lower-cased executable name>".
    static std::string groupingKey(const ProcessIdentity& identity);
    // 64-bit FNV-1a of the key's UTF-8 bytes.
    static std::uint64_t stableIdentifier(std::string_view key);
    // Noisy-OR: 1 − Π(1 − p), each p within 0...1 (non-finite counts as 0); 0 for no values.
    static double combinedProbability(std::span<const double> values);
    // Confidences weighted by activity (current + sustained, at least 0.001), so a busy member dominates.
    static double weightedConfidence(std::span<const ProcessImpact* const> members);
};

} // namespace orvella
