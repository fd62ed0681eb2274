// Grouping of process impacts by application: keys, noisy-OR scores, weighted confidence, merged evidence.
#include <Platform/Text/Text.hpp>
#include <RuntimePrimitives/Clamping.hpp>
#include <ThermalCore/ApplicationImpactAggregator.hpp>
#include <ThermalCore/ImpactRank.hpp>
#include <algorithm>
#include <cmath>
#include <limits>

namespace orvella {
namespace {

// Points into the caller's input without owning it. The rank and lower-cased name are computed
// once so that sorting does not recompute them on every comparison.
struct Member {
    const ProcessImpact* impact;
    double rank;
    std::string lowercasedName;
};

// Rank, then lower-cased executable name, then process identifier, then start time.
bool stableMemberOrder(const Member& a, const Member& b) {
    // A higher rank comes first, so the leading member's evidence is taken first.
    if (a.rank != b.rank) {
        return a.rank > b.rank;
    }
    if (const int order = text::compareCanonically(a.lowercasedName, b.lowercasedName); order != 0) {
        return order < 0;
    }
    const ProcessIdentity& x = a.impact->identity;
    const ProcessIdentity& y = b.impact->identity;
    // The process identifier and start time break the remaining ties, so members with equal rank
    // and name still get a fixed order.
    if (x.pid() != y.pid()) {
        return x.pid() < y.pid();
    }
    if (x.startTimeSeconds() != y.startTimeSeconds()) {
        return x.startTimeSeconds() < y.startTimeSeconds();
    }
    return x.startTimeMicroseconds() < y.startTimeMicroseconds();
}

// With two or more members, the first line is a count such as "3 related processes", and it counts
// toward maximumEvidenceLines. Lines then come from members in rank order. Exact duplicates are
// skipped, and the method returns as soon as the cap is reached.
std::vector<std::string> aggregateEvidence(std::vector<Member> members) {
    std::vector<std::string> lines;
    if (members.size() >= 2) {
        lines.push_back(std::to_string(members.size()) + " related processes");
    }
    // Sorts the copy taken by value; the caller's member list is left untouched.
    std::stable_sort(members.begin(), members.end(), stableMemberOrder);
    for (const Member& member : members) {
        for (const std::string& line : member.impact->evidence) {
            if (lines.size() >= ApplicationImpactAggregator::maximumEvidenceLines) {
                return lines;
            }
            if (std::find(lines.begin(), lines.end(), line) == lines.end()) {
                lines.push_back(line);
            }
        }
    }
    return lines;
}

struct Group {
    std::string key;
    std::vector<const ProcessImpact*> members;
};

} // namespace

// The prefixes keep a bundle identifier and an executable name with the same text in different
// groups. An empty bundle identifier counts as none, so such a process groups by executable name.
std::string ApplicationImpactAggregator::groupingKey(const ProcessIdentity& identity) {
    const auto& bundle = identity.bundleIdentifier();
    if (bundle && !bundle->empty()) {
        return "bundle:" + text::lowercased(*bundle);
    }
    return "executable:" + text::lowercased(identity.executableName());
}

// 64-bit FNV-1a over the key's bytes. The result depends only on the key, so the same application
// gets the same identifier every time.
std::uint64_t ApplicationImpactAggregator::stableIdentifier(std::string_view key) {
    std::uint64_t hash = 14695981039346656037ULL;
    for (const char byte : key) {
        hash ^= static_cast<unsigned char>(byte);
        hash *= 1099511628211ULL;
    }
    return hash;
}

// Noisy-OR combination, 1 − Π(1 − p), with each value first passed through unitOrZero. For
// example, 0.5 and 0.4 leave a remaining 0.5 × 0.6 = 0.3, giving 0.7. An empty list gives 0.
double ApplicationImpactAggregator::combinedProbability(std::span<const double> values) {
    if (values.empty()) {
        return 0.0;
    }
    if (values.size() == 1) {
        // Exactly the member's value: 1 − (1 − p) can differ from p in the last bit.
        return unitOrZero(values.front());
    }
    double remaining = 1.0;
    for (const double value : values) {
        remaining *= 1 - unitOrZero(value);
    }
    return unitOrZero(1 - remaining);
}

// Each member is weighted by its current plus sustained score, with a floor of 0.001 so that a
// member scoring zero still counts. For example, (weight 0.8, confidence 0.9) and (weight 0.001,
// confidence 0.5) give 0.7205 / 0.801 ≈ 0.8995.
double ApplicationImpactAggregator::weightedConfidence(std::span<const ProcessImpact* const> members) {
    if (members.size() == 1) {
        // Exactly the member's confidence: w × c / w can differ from c in the last bit.
        return unitOrZero(members.front()->confidence);
    }
    double weightSum = 0;
    double weightedSum = 0;
    for (const ProcessImpact* member : members) {
        const double weight =
            std::max(0.001, unitOrZero(member->currentScore) + unitOrZero(member->sustainedScore));
        weightSum += weight;
        weightedSum += weight * unitOrZero(member->confidence);
    }
    // An empty span leaves weightSum at 0, and this check then returns 0 instead of dividing by
    // it.
    if (!std::isfinite(weightSum) || !(weightSum > 0)) {
        return 0.0;
    }
    return unitOrZero(weightedSum / weightSum);
}

std::vector<ProcessImpact>
ApplicationImpactAggregator::aggregate(std::span<const ProcessImpact> impacts) const {
    // Groups in order of first appearance; members in input order. The input is the engine's twenty
    // leaders, so a linear search beats a hash table.
    std::vector<Group> groups;
    // There can never be more groups than impacts. The stored pointers refer to the caller's span,
    // not to this vector, so reallocating it would not invalidate them.
    groups.reserve(impacts.size());
    for (const ProcessImpact& impact : impacts) {
        std::string key = groupingKey(impact.identity);
        // The comparison is exact on the lower-cased key.
        const auto group = std::find_if(groups.begin(), groups.end(),
                                        [&key](const Group& candidate) { return candidate.key == key; });
        if (group == groups.end()) {
            groups.push_back(Group{std::move(key), {&impact}});
        } else {
            group->members.push_back(&impact);
        }
    }

    struct Grouped {
        ProcessImpact impact;
        double rank;
        std::string lowercasedName;
    };
    std::vector<Grouped> grouped;
    grouped.reserve(groups.size());
    std::vector<double> current;
    std::vector<double> sustained;
    std::vector<double> thermal;
    for (const Group& group : groups) {
        current.clear();
        sustained.clear();
        thermal.clear();
        double recurrence = 0;
        double cpuFraction = 0;
        std::uint64_t memoryBytes = 0;
        std::vector<Member> members;
        members.reserve(group.members.size());
        // Scores are collected for the noisy-OR, recurrence keeps the group's maximum, and CPU
        // fractions are summed here and capped at 1 below.
        for (const ProcessImpact* member : group.members) {
            current.push_back(member->currentScore);
            sustained.push_back(member->sustainedScore);
            thermal.push_back(member->thermalAssociation);
            recurrence = std::max(recurrence, unitOrZero(member->recurrenceScore));
            cpuFraction += unitOrZero(member->cpuFraction);
            // Unsigned addition wraps on overflow and gives a smaller sum. The total therefore
            // sticks at the largest value instead of wrapping.
            const std::uint64_t sum = memoryBytes + member->memoryBytes;
            memoryBytes = sum < memoryBytes ? std::numeric_limits<std::uint64_t>::max() : sum;
            members.push_back(
                Member{member, impactRank(*member), text::lowercased(member->identity.executableName())});
        }
        // The group takes its name and bundle from its first member in input order. The pid −1 and
        // the key's hash in startTimeSeconds give the group an identity that no live process has.
        const ProcessIdentity& first = group.members.front()->identity;
        ProcessImpact impact{
            .identity = ProcessIdentity{ProcessIdentity::Fields{
                .pid = -1,
                .startTimeSeconds = stableIdentifier(group.key),
                .startTimeMicroseconds = 0,
                .executableName = first.executableName(),
                .bundleIdentifier = first.bundleIdentifier(),
            }},
            .currentScore = combinedProbability(current),
            .sustainedScore = combinedProbability(sustained),
            .thermalAssociation = combinedProbability(thermal),
            .recurrenceScore = recurrence,
            .confidence = weightedConfidence(group.members),
            .cpuFraction = std::min(cpuFraction, 1.0),
            .memoryBytes = memoryBytes,
            .evidence = aggregateEvidence(std::move(members)),
        };
        // The rank is recomputed from the combined scores, so a group of many weak processes can
        // outrank a single strong one.
        const double rank = impactRank(impact);
        std::string name = text::lowercased(impact.identity.executableName());
        grouped.push_back(Grouped{std::move(impact), rank, std::move(name)});
    }

    // Ties fall to the name and then to the key hash, so equal groups always come out in the same
    // order.
    std::stable_sort(grouped.begin(), grouped.end(), [](const Grouped& a, const Grouped& b) {
        if (a.rank != b.rank) {
            return a.rank > b.rank;
        }
        if (const int order = text::compareCanonically(a.lowercasedName, b.lowercasedName); order != 0) {
            return order < 0;
        }
        return a.impact.identity.startTimeSeconds() < b.impact.identity.startTimeSeconds();
    });

    std::vector<ProcessImpact> result;
    // Groups beyond maximumApplications are dropped after sorting, so only the highest-ranked
    // survive.
    const std::size_t count = std::min(grouped.size(), maximumApplications);
    result.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        result.push_back(std::move(grouped[i].impact));
    }
    return result;
}

} // namespace orvella
