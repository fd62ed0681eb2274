// Feeds arbitrary bytes to the workload memory store as its stored value. Loading never fails; what it
// loads saves and loads back equal, with counts within their bounds and the current version.
#include <Platform/Defaults/InMemoryUserDefaults.hpp>
#include <WorkloadSignatures/UserDefaultsWorkloadSignatureStore.hpp>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

void check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace orvella;
    auto defaults = std::make_shared<InMemoryUserDefaults>();
    defaults->setData(UserDefaultsWorkloadSignatureStore::storageKey,
                      std::vector<std::uint8_t>(data, data + size));
    UserDefaultsWorkloadSignatureStore store(defaults);
    const WorkloadSignatureMemory memory = store.load();
    check(memory.version == WorkloadSignatureMemory::currentVersion);
    for (const auto& [role, count] : memory.occurrences) {
        check(count >= 0 && count <= WorkloadSignatureMemory::maximumOccurrences);
    }
    store.save(memory);
    check(store.load() == memory);
    return 0;
}
