// In-memory defaults suite.
#include <Platform/Defaults/InMemoryUserDefaults.hpp>
#include <algorithm>

namespace orvella {

// Returns a copy of the first entry named `key`. setValue replaces an existing name rather than
// adding it again, so no second match can exist.
std::optional<PropertyListValue> InMemoryUserDefaults::value(std::string_view key) const {
    const std::lock_guard lock(mutex_);
    for (const auto& [name, stored] : entries_) {
        if (name == key) {
            return stored;
        }
    }
    return std::nullopt;
}

bool InMemoryUserDefaults::setValue(std::string_view key, PropertyListValue value) {
    const std::lock_guard lock(mutex_);
    // A null value is refused the same way as a failed write, and any entry already stored under
    // the key stays as it was.
    if (failsWrites_ || value.isNull()) {
        return false;
    }
    // A replaced key keeps its place in the list; only a new key is appended at the end.
    for (auto& [name, stored] : entries_) {
        if (name == key) {
            stored = std::move(value);
            return true;
        }
    }
    entries_.emplace_back(std::string(key), std::move(value));
    return true;
}

bool InMemoryUserDefaults::removeValue(std::string_view key) {
    const std::lock_guard lock(mutex_);
    if (failsWrites_) {
        return false;
    }
    // Removing a key that is not there still succeeds.
    std::erase_if(entries_, [&](const auto& entry) { return entry.first == key; });
    return true;
}

// Affects setValue and removeValue only; value() keeps answering while writes fail.
void InMemoryUserDefaults::setFailsWrites(bool fails) {
    const std::lock_guard lock(mutex_);
    failsWrites_ = fails;
}

} // namespace orvella
