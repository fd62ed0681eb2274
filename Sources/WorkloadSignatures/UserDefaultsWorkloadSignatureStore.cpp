// Reading and writing the workload memory in its defaults suite.
#include <CXPCBuildConfig/XPCBuildConfig.h>
#include <Platform/Coding/DecodingError.hpp>
#include <Platform/Coding/EncodingError.hpp>
#include <Platform/Coding/JSONCoder.hpp>
#include <Platform/Defaults/FileUserDefaults.hpp>
#include <WorkloadSignatures/UserDefaultsWorkloadSignatureStore.hpp>

namespace orvella {
// A suite name that is not a plain file name falls back to the agent's standard suite, named by its bundle
// identifier.
UserDefaultsWorkloadSignatureStore::UserDefaultsWorkloadSignatureStore(const std::string& suiteName)
    : defaults_(FileUserDefaults::openingSuite(suiteName, ov_xpc_agent_bundle_identifier())) {}

UserDefaultsWorkloadSignatureStore::UserDefaultsWorkloadSignatureStore(std::shared_ptr<UserDefaults> defaults)
    : defaults_(std::move(defaults)) {}

WorkloadSignatureMemory UserDefaultsWorkloadSignatureStore::load() const {
    std::lock_guard guard(lock_);
    const auto bytes = defaults_->data(storageKey);
    if (!bytes) {
        return {};
    }
    try {
        return decodeJSON<WorkloadSignatureMemory>(
            std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    } catch (const DecodingError&) {
        // Malformed JSON, an odd-length occurrence list, an unknown role, a count that is no integer.
        return {};
    }
}

void UserDefaultsWorkloadSignatureStore::save(const WorkloadSignatureMemory& memory) {
    std::lock_guard guard(lock_);
    std::string json;
    try {
        json = encodeJSON(memory);
    } catch (const EncodingError&) {
        return;
    }
    defaults_->setData(storageKey, std::vector<std::uint8_t>(json.begin(), json.end()));
}

} // namespace orvella
