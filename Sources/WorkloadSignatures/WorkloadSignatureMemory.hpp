// How often each kind of workload has occurred, kept across agent restarts.
#pragma once

#include <DomainModels/WorkloadSignatureMatch.hpp>
#include <Platform/Coding/CodingValue.hpp>
#include <cstdint>
#include <map>

namespace orvella {

struct WorkloadSignatureMemory {
    static constexpr std::uint16_t currentVersion = 1;
    static constexpr std::int64_t maximumOccurrences = 1'000'000;

    std::uint16_t version = currentVersion;
    std::map<WorkloadRole, std::int64_t> occurrences;

    // An empty memory of the current version.
    WorkloadSignatureMemory() = default;
    // Keeps the current version whatever is given, and every count within 0...1000000.
    WorkloadSignatureMemory(std::uint16_t version, std::map<WorkloadRole, std::int64_t> occurrences);

    bool operator==(const WorkloadSignatureMemory& other) const = default;
};

class Decoder;

// {"version": 1, "occurrences": ["xcodeBuild", 3, "localAI", 1]}.
void encodeValue(CodingValue& out, const WorkloadSignatureMemory& memory);
// Both keys may be missing (version 1, no occurrences); what is read goes through the initialiser.
WorkloadSignatureMemory decodeValue(const Decoder& in, As<WorkloadSignatureMemory>);

} // namespace orvella
