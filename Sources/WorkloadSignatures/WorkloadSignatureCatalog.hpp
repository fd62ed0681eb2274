// The heavy workloads recognised by name, each with the executables that make it up.
#pragma once

#include <DomainModels/WorkloadSignatureMatch.hpp>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvella {

struct WorkloadSignatureDefinition {
    WorkloadRole role;
    std::string displayName;
    // Lower-case executable names, compared exactly.
    std::vector<std::string> executableTokens;
    // An application must score at least this much to count.
    double minimumScore;

    bool operator==(const WorkloadSignatureDefinition& other) const = default;
};

struct WorkloadSignatureCatalog {
    // Build, containers, local AI and media, in that order; made once.
    static std::span<const WorkloadSignatureDefinition> definitions();
    // The name shown for a role, also for the open-set "Sustained Compute".
    static std::string_view displayName(WorkloadRole role);
};

} // namespace orvella
