// Recognises recurring heavy workloads in the applications list and counts how often each kind returns.
#pragma once

#include <DomainModels/ProcessImpact.hpp>
#include <DomainModels/WorkloadSignatureMatch.hpp>
#include <RuntimePrimitives/MonotonicInstant.hpp>
#include <WorkloadSignatures/WorkloadSignatureMemory.hpp>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace orvella {

class WorkloadSignatureEngine {
public:
    // A role that stops matching is still reported for this long after its last match.
    static constexpr std::uint64_t recentRetentionNanoseconds = 600'000'000'000;

    // Every role the memory names starts inactive with its remembered count.
    explicit WorkloadSignatureEngine(const WorkloadSignatureMemory& memory = {});

    // One recognition pass over the applications list: at most one match per role, active ones first,
    // then candidates, then the recently observed, each by confidence, highest first.
    std::vector<WorkloadSignatureMatch> update(std::span<const ProcessImpact> impacts,
                                               MonotonicInstant observedAt);

    // The count of every role seen so far; it changes exactly when an occurrence begins.
    WorkloadSignatureMemory memory() const;

private:
    struct State {
        // Matched in the latest pass, as a candidate or confirmed.
        bool active = false;
        std::int64_t occurrenceCount = 0;
        std::optional<MonotonicInstant> lastObservedAt;
        std::optional<WorkloadSignatureMatch> lastMatch;
    };

    // A role matched in this pass: a new occurrence begins unless it matched in the previous one.
    State& observe(WorkloadRole role, MonotonicInstant now);

    // Indexed by role.
    std::array<std::optional<State>, 5> states_;
};

} // namespace orvella
