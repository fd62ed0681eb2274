// Feeds arbitrary bytes to the preference store as its stored custom-profile list. What loads must be at
// most 12 profiles with distinct identifiers, must load the same again after it is saved elsewhere, and
// saving it back unchanged must leave the stored bytes alone.
#include <AgentServices/UserDefaultsCoolingPreferenceStore.hpp>
#include <Platform/Defaults/InMemoryUserDefaults.hpp>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <unordered_set>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace orvella;
    const auto key = UserDefaultsCoolingPreferenceStore::customProfilesKey;
    const std::vector<std::uint8_t> stored(data, data + size);
    const auto defaults = std::make_shared<InMemoryUserDefaults>();
    defaults->setData(key, stored);
    UserDefaultsCoolingPreferenceStore store(defaults);
    const std::vector<CustomCoolingProfile> loaded = store.loadCustomProfiles();

    std::unordered_set<UUID> identifiers;
    for (const CustomCoolingProfile& profile : loaded) {
        identifiers.insert(profile.id());
    }
    if (loaded.size() > UserDefaultsCoolingPreferenceStore::maximumCustomProfiles ||
        identifiers.size() != loaded.size()) {
        std::abort();
    }

    store.saveCustomProfiles(loaded);
    if (defaults->data(key) != stored) {
        std::abort();
    }

    UserDefaultsCoolingPreferenceStore fresh(std::make_shared<InMemoryUserDefaults>());
    fresh.saveCustomProfiles(loaded);
    if (fresh.loadCustomProfiles() != loaded) {
        std::abort();
    }
    return 0;
}
