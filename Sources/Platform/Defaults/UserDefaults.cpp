// Typed access shared by every defaults suite.
#include <Platform/Defaults/UserDefaults.hpp>

namespace orvella {

// Each typed read goes through the virtual value() and gives no value both when the key is absent
// and when it holds another kind, so a caller cannot tell these apart; for example, an integer
// stored under a key reads as no value through string() of that key.
std::optional<std::string> UserDefaults::string(std::string_view key) const {
    auto stored = value(key);
    if (!stored || stored->kind() != PropertyListValue::Kind::string) {
        return std::nullopt;
    }
    return stored->string();
}

std::optional<std::vector<std::uint8_t>> UserDefaults::data(std::string_view key) const {
    auto stored = value(key);
    if (!stored || stored->kind() != PropertyListValue::Kind::data) {
        return std::nullopt;
    }
    return stored->data();
}

// Only Kind::signedInteger is accepted here; a value of any other kind reads as no value.
std::optional<std::int64_t> UserDefaults::integer(std::string_view key) const {
    auto stored = value(key);
    if (!stored || stored->kind() != PropertyListValue::Kind::signedInteger) {
        return std::nullopt;
    }
    return stored->signedInteger();
}

std::optional<bool> UserDefaults::boolean(std::string_view key) const {
    auto stored = value(key);
    if (!stored || stored->kind() != PropertyListValue::Kind::boolean) {
        return std::nullopt;
    }
    return stored->boolean();
}

// Each typed setter wraps its argument in a PropertyListValue and returns setValue's result
// unchanged, so a write the suite refuses reports false here too.
bool UserDefaults::setString(std::string_view key, std::string value) {
    return setValue(key, PropertyListValue(std::move(value)));
}
bool UserDefaults::setData(std::string_view key, std::vector<std::uint8_t> value) {
    return setValue(key, PropertyListValue(std::move(value)));
}
bool UserDefaults::setInteger(std::string_view key, std::int64_t value) {
    return setValue(key, PropertyListValue(value));
}
bool UserDefaults::setBoolean(std::string_view key, bool value) {
    return setValue(key, PropertyListValue(value));
}

} // namespace orvella
