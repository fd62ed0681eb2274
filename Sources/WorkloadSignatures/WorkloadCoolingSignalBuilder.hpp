// Turns one pass's workload matches into the recurring-workload cooling floor.
#pragma once

#include <DomainModels/WorkloadSignatureMatch.hpp>
#include <WorkloadSignatures/WorkloadCoolingSignal.hpp>
#include <span>

namespace orvella {

struct WorkloadCoolingSignalBuilder {
    // Only an active match that is past learning, seen at least 3 times and at least 0.6 confident
    // counts; the most confident of those (the first among equals) gives the floor 0.08 + 0.12 × its
    // confidence with "confirmed_workload_signature". Without one: floor 0 and no codes.
    WorkloadCoolingSignal signal(std::span<const WorkloadSignatureMatch> matches) const;
};

} // namespace orvella
