// Known and open-set recognition, occurrence counting and the recently observed window.
#include <Platform/Text/Text.hpp>
#include <RuntimePrimitives/Clamping.hpp>
#include <WorkloadSignatures/WorkloadSignatureCatalog.hpp>
#include <WorkloadSignatures/WorkloadSignatureEngine.hpp>
#include <algorithm>
#include <cmath>
#include <string>

namespace orvella {
namespace {

constexpr double openSetMinimumSustained = 0.15;

// This assumes each role's value is below 5, the size of states_ and seen.
std::size_t indexOf(WorkloadRole role) {
    return static_cast<std::size_t>(role);
}

// The larger of current and sustained; a NaN yields to the other.
double score(const ProcessImpact& impact) {
    // When both scores are NaN the result is NaN, which fails every >= threshold in update.
    return std::fmax(impact.currentScore, impact.sustainedScore);
}

// Two occurrences are learning, three to seven are recurring, and eight or more are mature.
SignatureMaturity maturityFor(std::int64_t occurrences) {
    if (occurrences < 3) {
        return SignatureMaturity::learning;
    }
    return occurrences < 8 ? SignatureMaturity::recurring : SignatureMaturity::mature;
}

// A lower value sorts earlier in update's final ordering.
int activityOrder(WorkloadActivityState state) {
    switch (state) {
    case WorkloadActivityState::active:
        return 0;
    case WorkloadActivityState::candidate:
        return 1;
    case WorkloadActivityState::recentlyObserved:
        return 2;
    }
    // A value outside the enumerators sorts with the recently observed.
    return 2;
}

} // namespace

// Only the count is restored. With no lastMatch, a restored role is not reported as recently
// observed. Because it starts inactive, its first match begins a new occurrence.
WorkloadSignatureEngine::WorkloadSignatureEngine(const WorkloadSignatureMemory& memory) {
    for (const auto& [role, count] : memory.occurrences) {
        State state;
        state.occurrenceCount = count;
        states_[indexOf(role)] = std::move(state);
    }
}

// Roles with no state are left out. The memory constructor clamps each count, so an engine count
// past 1000000 is saved as 1000000.
WorkloadSignatureMemory WorkloadSignatureEngine::memory() const {
    std::map<WorkloadRole, std::int64_t> occurrences;
    for (const WorkloadRole role : allWorkloadRoles) {
        if (const auto& state = states_[indexOf(role)]) {
            occurrences.emplace(role, state->occurrenceCount);
        }
    }
    return WorkloadSignatureMemory(WorkloadSignatureMemory::currentVersion, std::move(occurrences));
}

WorkloadSignatureEngine::State& WorkloadSignatureEngine::observe(WorkloadRole role, MonotonicInstant now) {
    auto& slot = states_[indexOf(role)];
    // A role's state is created the first time it matches.
    if (!slot) {
        slot = State{};
    }
    // Only a change from inactive to active counts, so a role matched in consecutive passes stays
    // one occurrence.
    if (!slot->active) {
        // The engine keeps counting past the memory's cap; the memory and every match clamp.
        if (slot->occurrenceCount < INT64_MAX) {
            ++slot->occurrenceCount;
        }
    }
    slot->active = true;
    slot->lastObservedAt = now;
    return *slot;
}

std::vector<WorkloadSignatureMatch> WorkloadSignatureEngine::update(std::span<const ProcessImpact> impacts,
                                                                    MonotonicInstant observedAt) {
    std::vector<WorkloadSignatureMatch> matches;
    // This marks the roles matched in this pass, known or open-set, so the closing loop skips
    // them.
    std::array<bool, 5> seen{};

    // Each name is lowercased once per impact rather than once per definition.
    std::vector<std::string> lowercasedNames;
    lowercasedNames.reserve(impacts.size());
    for (const ProcessImpact& impact : impacts) {
        lowercasedNames.push_back(text::lowercased(impact.identity.executableName()));
    }

    std::vector<const ProcessImpact*> matched;
    for (const WorkloadSignatureDefinition& definition : WorkloadSignatureCatalog::definitions()) {
        matched.clear();
        for (std::size_t i = 0; i < impacts.size(); ++i) {
            const auto& tokens = definition.executableTokens;
            // Equality is exact after lowercasing: "Clang" matches the token "clang", but
            // "clang++" does not.
            if (std::find(tokens.begin(), tokens.end(), lowercasedNames[i]) != tokens.end() &&
                score(impacts[i]) >= definition.minimumScore) {
                matched.push_back(&impacts[i]);
            }
        }
        // With no qualifying process the role goes inactive, so its next match begins a new
        // occurrence; the closing loop may still report it as recently observed.
        if (matched.empty()) {
            if (auto& state = states_[indexOf(definition.role)]) {
                state->active = false;
            }
            continue;
        }

        seen[indexOf(definition.role)] = true;
        State& state = observe(definition.role, observedAt);
        const auto n = static_cast<double>(matched.size());
        // c already includes this pass's occurrence, so a first-ever sighting has c = 1.
        const std::int64_t c = state.occurrenceCount;
        // idle is the product of (1 − score) over the matched processes, so 1 − idle combines
        // their scores: two scores of 0.5 give idle 0.25.
        double idle = 1;
        for (const ProcessImpact* impact : matched) {
            const double value = score(*impact);
            idle *= 1 - (std::isfinite(value) ? clamped(value, 0.0, 1.0) : 0.0);
        }
        // Example: two processes at 0.5 with c = 1 give 0.25 + 0.3375 + 0.1 + 0.01875 = 0.70625.
        // The terms sum to at most 1.0, which the cap lowers to 0.95.
        const double confidence = std::min(0.95, 0.25 + 0.45 * (1 - idle) + 0.15 * std::min(1.0, n / 3) +
                                                     0.15 * std::min(1.0, static_cast<double>(c) / 8));
        // Example: one process at 0.035 seen for the first time gives confidence 0.3345, so it
        // stays a candidate until c reaches 3 or a second process matches.
        const bool confirmed = confidence >= 0.6 || c > 2 || matched.size() > 1;

        std::vector<std::string> executables;
        executables.reserve(matched.size());
        for (const ProcessImpact* impact : matched) {
            executables.push_back(impact->identity.executableName());
        }
        // Sorting makes the list independent of the order of impacts; duplicate names are kept, in
        // input order.
        std::stable_sort(executables.begin(), executables.end(), text::CanonicalLess{});

        std::vector<std::string> reasons{
            "known_executable_set",
            matched.size() > 1 ? "multi_process_pattern" : "single_process_pattern",
            c > 1 ? "recurring_observation" : "first_observation",
            confirmed ? "recognition_confirmed" : "recognition_candidate",
        };
        WorkloadSignatureMatch match{WorkloadSignatureMatch::Fields{
            .role = definition.role,
            .displayName = definition.displayName,
            .confidence = confidence,
            .occurrenceCount = c,
            .maturity = maturityFor(c),
            .matchedExecutables = std::move(executables),
            .reasonCodes = std::move(reasons),
            .observedAt = observedAt,
            .activityState = confirmed ? WorkloadActivityState::active : WorkloadActivityState::candidate,
        }};
        // The last match is kept so it can be reported as recently observed once the role stops
        // matching.
        state.lastMatch = match;
        matches.push_back(std::move(match));
    }

    // The open-set path runs only when no known role matched, which includes known candidates.
    if (matches.empty() && !impacts.empty()) {
        const ProcessImpact* leading = &impacts.front();
        // The strict > keeps the first of equal scores. A NaN score never wins, but a NaN at the
        // front stays leading because nothing compares greater than it.
        for (const ProcessImpact& impact : impacts.subspan(1)) {
            if (score(impact) > score(*leading)) {
                leading = &impact;
            }
        }
        // A NaN sustained score is no evidence of sustained load.
        if (leading->sustainedScore >= openSetMinimumSustained && std::isfinite(leading->sustainedScore)) {
            constexpr WorkloadRole role = WorkloadRole::sustainedCompute;
            seen[indexOf(role)] = true;
            State& state = observe(role, observedAt);
            const double sustained = leading->sustainedScore;
            const std::int64_t c = state.occurrenceCount;
            // A sustained score of 0.15 gives 0.41; scores of 1.0 and above give the cap of 0.75.
            const double confidence = std::min(0.75, 0.35 + 0.4 * sustained);
            // confidence >= 0.5 needs a sustained score of at least 0.375, and both conditions are
            // required, unlike the known path where any one of them suffices.
            const bool confirmed = c > 2 && confidence >= 0.5;
            WorkloadSignatureMatch match{WorkloadSignatureMatch::Fields{
                .role = role,
                .displayName = std::string(WorkloadSignatureCatalog::displayName(role)),
                .confidence = confidence,
                .occurrenceCount = c,
                .maturity = maturityFor(c),
                .matchedExecutables = {leading->identity.executableName()},
                .reasonCodes = {"open_set_sustained_load",
                                confirmed ? "recognition_confirmed" : "recognition_candidate"},
                .observedAt = observedAt,
                .activityState = confirmed ? WorkloadActivityState::active : WorkloadActivityState::candidate,
            }};
            // The open-set role has a single slot, so its lastMatch names only the latest leading
            // executable.
            state.lastMatch = match;
            matches.push_back(std::move(match));
        }
    }

    for (const WorkloadRole role : allWorkloadRoles) {
        auto& state = states_[indexOf(role)];
        if (!state || seen[indexOf(role)]) {
            continue;
        }
        // This is the only place sustainedCompute is made inactive, since the known loop never
        // touches it.
        state->active = false;
        const auto& last = state->lastMatch;
        // A last match stamped after observedAt is dropped before subtracting. A match exactly 600
        // s old is still kept, one a nanosecond older is not.
        if (!last || last->observedAt() > observedAt ||
            observedAt.rawValue() - last->observedAt().rawValue() > recentRetentionNanoseconds) {
            continue;
        }
        std::vector<std::string> reasons = last->reasonCodes();
        reasons.emplace_back("recently_observed_not_currently_confirmed");
        // The copy keeps the original observedAt, so the report shows when the role last matched.
        matches.emplace_back(WorkloadSignatureMatch::Fields{
            .role = last->role(),
            .displayName = last->displayName(),
            .confidence = last->confidence(),
            .occurrenceCount = last->occurrenceCount(),
            .maturity = last->maturity(),
            .matchedExecutables = last->matchedExecutables(),
            .reasonCodes = std::move(reasons),
            .observedAt = last->observedAt(),
            .activityState = WorkloadActivityState::recentlyObserved,
        });
    }

    // The stable sort keeps catalogue order among matches of equal state and confidence, and role
    // order among the recently observed.
    std::stable_sort(matches.begin(), matches.end(),
                     [](const WorkloadSignatureMatch& a, const WorkloadSignatureMatch& b) {
                         const int x = activityOrder(a.activityState());
                         const int y = activityOrder(b.activityState());
                         return x != y ? x < y : a.confidence() > b.confidence();
                     });
    return matches;
}

} // namespace orvella
