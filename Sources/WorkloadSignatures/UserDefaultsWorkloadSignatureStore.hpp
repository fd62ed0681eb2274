// The workload memory in its user-defaults suite, as the JSON bytes of the memory under one key.
#pragma once

#include <Platform/Defaults/UserDefaults.hpp>
#include <WorkloadSignatures/WorkloadSignaturePersisting.hpp>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace orvella {

class UserDefaultsWorkloadSignatureStore final : public WorkloadSignaturePersisting {
public:
    static constexpr std::string_view defaultSuiteName = "io.orvella.agent.workload-signatures";
    static constexpr std::string_view storageKey = "workload-signature-memory.v1";

    // The suite of that name, or the agent's standard suite when it cannot be opened.
    explicit UserDefaultsWorkloadSignatureStore(const std::string& suiteName = std::string(defaultSuiteName));
    explicit UserDefaultsWorkloadSignatureStore(std::shared_ptr<UserDefaults> defaults);

    // An empty memory when nothing is stored or what is stored does not decode.
    WorkloadSignatureMemory load() const override;
    // Nothing is written when the memory cannot be encoded.
    void save(const WorkloadSignatureMemory& memory) override;

private:
    std::shared_ptr<UserDefaults> defaults_;
    mutable std::mutex lock_;
};

} // namespace orvella
