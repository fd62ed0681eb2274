// The adaptive model in its user-defaults suite, as JSON bytes under a key of its Mac model and major
// operating-system version, so another machine or system starts fresh.
#pragma once

#include <Platform/Defaults/UserDefaults.hpp>
#include <ThermalCore/AdaptiveThermalModelPersisting.hpp>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace orvella {

class UserDefaultsAdaptiveThermalModelStore final : public AdaptiveThermalModelPersisting {
public:
    static constexpr std::string_view defaultSuiteName = "io.orvella.agent.adaptive-model";
    static constexpr std::string_view storageKeyPrefix = "adaptive-thermal-model.v1.";
    static constexpr std::size_t maximumContextCharacters = 120;

    // The prefix followed by the context identifier with every scalar removed that is neither
    // alphanumeric nor "-", "." or "_", cut to its first 120 characters: "Mac16,5|15" gives
    // "adaptive-thermal-model.v1.Mac16515".
    static std::string storageKey(std::string_view contextID);

    // The suite of that name, or the agent's standard suite when it cannot be opened.
    UserDefaultsAdaptiveThermalModelStore(const std::string& suiteName, std::string_view contextID);
    UserDefaultsAdaptiveThermalModelStore(std::shared_ptr<UserDefaults> defaults, std::string_view contextID);

    // None when nothing is stored or what is stored does not decode.
    std::optional<AdaptiveThermalModelSnapshot> load() const override;
    // Nothing is written when the model cannot be encoded.
    void save(const AdaptiveThermalModelSnapshot& snapshot) override;

    const std::string& key() const { return key_; }

private:
    std::shared_ptr<UserDefaults> defaults_;
    std::string key_;
    mutable std::mutex lock_;
};

} // namespace orvella
