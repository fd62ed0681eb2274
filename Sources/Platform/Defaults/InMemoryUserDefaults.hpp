// A defaults suite held in memory, for tests; writes can be made to fail.
#pragma once

#include <Platform/Defaults/UserDefaults.hpp>
#include <mutex>

namespace orvella {

class InMemoryUserDefaults final : public UserDefaults {
public:
    std::optional<PropertyListValue> value(std::string_view key) const override;
    bool setValue(std::string_view key, PropertyListValue value) override;
    bool removeValue(std::string_view key) override;

    // While set, every change is refused (returns false) and nothing is stored.
    void setFailsWrites(bool fails);

private:
    mutable std::mutex mutex_;
    PropertyListValue::Dictionary entries_;
    bool failsWrites_ = false;
};

} // namespace orvella
