// The cooling preference in its defaults suite.
#include <AgentServices/UserDefaultsCoolingPreferenceStore.hpp>
#include <CXPCBuildConfig/XPCBuildConfig.h>
#include <Platform/Coding/Coding.hpp>
#include <Platform/Defaults/FileUserDefaults.hpp>
#include <Platform/Text/LocalizedStandardOrder.hpp>
#include <algorithm>
#include <stdexcept>
#include <unordered_map>
#include <utility>

namespace orvella {
namespace {

// Every profile of the stored list that decodes, in stored order; none for an absent key, an empty list
// for data that is not a JSON array at all.
std::optional<std::vector<CustomCoolingProfile>> storedProfiles(const UserDefaults& defaults) {
    const auto data = defaults.data(UserDefaultsCoolingPreferenceStore::customProfilesKey);
    if (!data) {
        return std::nullopt;
    }
    std::vector<CustomCoolingProfile> profiles;
    CodingValue document;
    try {
        document = readJSON(std::string_view(reinterpret_cast<const char*>(data->data()), data->size()));
    } catch (const DecodingError&) {
        return profiles;
    }
    if (document.kind() != CodingValue::Kind::array) {
        return profiles;
    }
    const Decoder root(document, CodingFormat::json);
    const CodingValue::Array& elements = document.array();
    for (std::size_t index = 0; index < elements.size(); ++index) {
        try {
            profiles.push_back(root.element(index, elements[index]).decode<CustomCoolingProfile>());
        } catch (const DecodingError&) {
        } catch (const CustomCoolingProfileValidationException&) {
        } catch (const CustomCurveValidationException&) {
        }
    }
    return profiles;
}

// Equal profiles under the same identifiers, whatever their order (names that collate equal have none).
bool sameProfiles(const std::vector<CustomCoolingProfile>& a, const std::vector<CustomCoolingProfile>& b) {
    return a.size() == b.size() && std::all_of(a.begin(), a.end(), [&](const CustomCoolingProfile& profile) {
               return std::find(b.begin(), b.end(), profile) != b.end();
           });
}

std::string lowercased(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return text;
}

} // namespace

// A suite name that is not a plain file name falls back to the agent's standard suite, named by its bundle
// identifier.
UserDefaultsCoolingPreferenceStore::UserDefaultsCoolingPreferenceStore(
    const std::string& suiteName, UnreadableDefaultsFileHandler onUnreadable)
    : defaults_(FileUserDefaults::openingSuite(suiteName, ov_xpc_agent_bundle_identifier(),
                                               std::move(onUnreadable))) {}

UserDefaultsCoolingPreferenceStore::UserDefaultsCoolingPreferenceStore(std::shared_ptr<UserDefaults> defaults)
    : defaults_(std::move(defaults)) {
    if (!defaults_) {
        throw std::invalid_argument("a preference store needs a defaults suite");
    }
}

CoolingProfile UserDefaultsCoolingPreferenceStore::loadProfile() {
    const std::lock_guard guard(lock_);
    const auto stored = defaults_->string(baseProfileKey);
    if (!stored) {
        return CoolingProfile::appleSystem;
    }
    return coolingProfileFromRawValue(*stored).value_or(CoolingProfile::appleSystem);
}

void UserDefaultsCoolingPreferenceStore::saveProfile(CoolingProfile profile) {
    const std::lock_guard guard(lock_);
    defaults_->setString(baseProfileKey, std::string(rawValue(profile)));
}

std::vector<CustomCoolingProfile> UserDefaultsCoolingPreferenceStore::loadCustomProfiles() {
    const std::lock_guard guard(lock_);
    auto stored = storedProfiles(*defaults_);
    return stored ? normalized(std::move(*stored)) : std::vector<CustomCoolingProfile>{};
}

void UserDefaultsCoolingPreferenceStore::saveCustomProfiles(
    const std::vector<CustomCoolingProfile>& profiles) {
    std::vector<CustomCoolingProfile> list = normalized(profiles);
    const std::lock_guard guard(lock_);
    // The agent saves its list after every accepted intent; one that changes nothing in what the stored
    // data reads as must not replace entries this version cannot read.
    if (auto stored = storedProfiles(*defaults_);
        stored && sameProfiles(normalized(std::move(*stored)), list)) {
        return;
    }
    std::string json;
    try {
        json = encodeJSON(list);
    } catch (const EncodingError&) {
        return; // the previous list stays
    }
    defaults_->setData(customProfilesKey, std::vector<std::uint8_t>(json.begin(), json.end()));
}

std::optional<UUID> UserDefaultsCoolingPreferenceStore::loadSelectedCustomProfileID() {
    const std::lock_guard guard(lock_);
    const auto stored = defaults_->string(selectedCustomProfileIDKey);
    return stored ? UUID::parse(*stored) : std::nullopt;
}

void UserDefaultsCoolingPreferenceStore::saveSelectedCustomProfileID(const std::optional<UUID>& id) {
    const std::lock_guard guard(lock_);
    if (id) {
        defaults_->setString(selectedCustomProfileIDKey, lowercased(id->uuidString()));
    } else {
        defaults_->removeValue(selectedCustomProfileIDKey);
    }
}

std::vector<CustomCoolingProfile>
UserDefaultsCoolingPreferenceStore::normalized(std::vector<CustomCoolingProfile> profiles) {
    // The limit comes before duplicates are merged, so fewer than 12 may remain.
    if (profiles.size() > maximumCustomProfiles) {
        profiles.erase(profiles.begin() + maximumCustomProfiles, profiles.end());
    }
    std::vector<CustomCoolingProfile> unique;
    std::unordered_map<UUID, std::size_t> positions;
    for (CustomCoolingProfile& profile : profiles) {
        if (const auto found = positions.find(profile.id()); found != positions.end()) {
            unique[found->second] = std::move(profile);
        } else {
            positions.emplace(profile.id(), unique.size());
            unique.push_back(std::move(profile));
        }
    }
    const text::LocalizedStandardOrder order;
    std::stable_sort(unique.begin(), unique.end(),
                     [&](const CustomCoolingProfile& a, const CustomCoolingProfile& b) {
                         return order(a.name(), b.name());
                     });
    return unique;
}

} // namespace orvella
