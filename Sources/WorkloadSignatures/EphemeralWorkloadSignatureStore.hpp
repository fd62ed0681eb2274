// A workload memory that lives only as long as the process: nothing is read or kept.
#pragma once

#include <WorkloadSignatures/WorkloadSignaturePersisting.hpp>

namespace orvella {

struct EphemeralWorkloadSignatureStore final : WorkloadSignaturePersisting {
    WorkloadSignatureMemory load() const override { return {}; }
    void save(const WorkloadSignatureMemory&) override {}
};

} // namespace orvella
