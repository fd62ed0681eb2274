// What the analytics concluded about one process's, or one application's, share of the heat.
#pragma once

#include <DomainModels/ProcessIdentity.hpp>
#include <Platform/Coding/CodingValue.hpp>
#include <cstdint>
#include <string>
#include <vector>

namespace orvella {

// The scores carry no range of their own; the analytics that compute them choose the scale.
struct ProcessImpact {
    ProcessIdentity identity;
    double currentScore = 0;
    double sustainedScore = 0;
    double thermalAssociation = 0;
    double recurrenceScore = 0;
    double confidence = 0;
    double cpuFraction = 0;
    std::uint64_t memoryBytes = 0;
    std::vector<std::string> evidence;

    const ProcessIdentity& id() const { return identity; }

    bool operator==(const ProcessImpact& other) const;
};

class Decoder;

void encodeValue(CodingValue& out, const ProcessImpact& impact);
ProcessImpact decodeValue(const Decoder& in, As<ProcessImpact>);

} // namespace orvella
