// Where the workload memory is kept between agent runs.
#pragma once

#include <WorkloadSignatures/WorkloadSignatureMemory.hpp>

namespace orvella {

class WorkloadSignaturePersisting {
public:
    virtual ~WorkloadSignaturePersisting() = default;
    // The stored memory, or an empty one when nothing usable is stored; never fails.
    virtual WorkloadSignatureMemory load() const = 0;
    // Keeps the memory; a failure is not reported (the next change tries again).
    virtual void save(const WorkloadSignatureMemory& memory) = 0;
};

} // namespace orvella
