// Reading and writing the adaptive model in its defaults suite.
#include <CXPCBuildConfig/XPCBuildConfig.h>
#include <Platform/Coding/DecodingError.hpp>
#include <Platform/Coding/EncodingError.hpp>
#include <Platform/Coding/JSONCoder.hpp>
#include <Platform/Defaults/FileUserDefaults.hpp>
#include <Platform/Text/Text.hpp>
#include <ThermalCore/UserDefaultsAdaptiveThermalModelStore.hpp>

namespace orvella {
std::string UserDefaultsAdaptiveThermalModelStore::storageKey(std::string_view contextID) {
    return std::string(storageKeyPrefix) +
           text::prefixCharacters(text::keepingIdentifierScalars(contextID), maximumContextCharacters);
}

// A suite name that is not a plain file name falls back to the agent's standard suite, named by its bundle
// identifier.
UserDefaultsAdaptiveThermalModelStore::UserDefaultsAdaptiveThermalModelStore(const std::string& suiteName,
                                                                             std::string_view contextID)
    : defaults_(FileUserDefaults::openingSuite(suiteName, ov_xpc_agent_bundle_identifier())),
      key_(storageKey(contextID)) {}

UserDefaultsAdaptiveThermalModelStore::UserDefaultsAdaptiveThermalModelStore(
    std::shared_ptr<UserDefaults> defaults, std::string_view contextID)
    : defaults_(std::move(defaults)), key_(storageKey(contextID)) {}

std::optional<AdaptiveThermalModelSnapshot> UserDefaultsAdaptiveThermalModelStore::load() const {
    std::lock_guard guard(lock_);
    const auto bytes = defaults_->data(key_);
    if (!bytes) {
        return std::nullopt;
    }
    try {
        return decodeJSON<AdaptiveThermalModelSnapshot>(
            std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    } catch (const DecodingError&) {
        // Malformed JSON, a missing key, a number that is not finite, a count that is no integer.
        return std::nullopt;
    }
}

void UserDefaultsAdaptiveThermalModelStore::save(const AdaptiveThermalModelSnapshot& snapshot) {
    std::lock_guard guard(lock_);
    std::string json;
    try {
        json = encodeJSON(snapshot);
    } catch (const EncodingError&) {
        return;
    }
    defaults_->setData(key_, std::vector<std::uint8_t>(json.begin(), json.end()));
}

} // namespace orvella
