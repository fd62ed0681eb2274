// One suite of user defaults: small values kept by key between runs. Stores hold one by reference.
#pragma once

#include <Platform/PropertyList/PropertyListValue.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvella {

class UserDefaults {
public:
    virtual ~UserDefaults() = default;

    // The stored value, or no value when the key is absent (or the suite cannot be read).
    virtual std::optional<PropertyListValue> value(std::string_view key) const = 0;
    // Stores or replaces a value (never a null); false when it could not be kept.
    virtual bool setValue(std::string_view key, PropertyListValue value) = 0;
    // False when the change could not be kept; removing an absent key succeeds.
    virtual bool removeValue(std::string_view key) = 0;

    // Typed reads: no value when the key is absent or holds another kind.
    std::optional<std::string> string(std::string_view key) const;
    std::optional<std::vector<std::uint8_t>> data(std::string_view key) const;
    std::optional<std::int64_t> integer(std::string_view key) const;
    std::optional<bool> boolean(std::string_view key) const;

    bool setString(std::string_view key, std::string value);
    bool setData(std::string_view key, std::vector<std::uint8_t> value);
    bool setInteger(std::string_view key, std::int64_t value);
    bool setBoolean(std::string_view key, bool value);
};

} // namespace orvella
