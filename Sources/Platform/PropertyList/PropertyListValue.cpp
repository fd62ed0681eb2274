// Document tree helpers.
#include <Platform/PropertyList/PropertyListValue.hpp>
#include <limits>
#include <string_view>
#include <unordered_set>

namespace orvella {

// Values up to 2^63 - 1 are stored as signedInteger and only larger ones as unsigned. Because tree
// equality also compares the variant's alternative, this keeps 5u equal to a signed 5. For
// example, 2^63 stays unsignedInteger.
PropertyListValue::PropertyListValue(std::uint64_t value) {
    if (value <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        storage_ = static_cast<std::int64_t>(value);
    } else {
        storage_ = value;
    }
}

// Searches from the back, so the last of several equal keys is returned. The search is linear in
// the number of entries. A value that is not a dictionary throws from dictionary().
const PropertyListValue* PropertyListValue::find(std::string_view key) const {
    const auto& entries = dictionary();
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        if (it->first == key) {
            return &it->second;
        }
    }
    return nullptr;
}

void removeDuplicateKeys(PropertyListValue::Dictionary& dictionary) {
    if (dictionary.size() < 2) {
        return;
    }
    // Up to 16 entries are compared pairwise, and the function returns when no key repeats. Larger
    // dictionaries go straight to the hashed pass.
    if (dictionary.size() <= 16) {
        // Small objects (every record) are checked without allocating.
        bool any = false;
        for (std::size_t i = 1; i < dictionary.size() && !any; ++i) {
            for (std::size_t j = 0; j < i; ++j) {
                if (dictionary[i].first == dictionary[j].first) {
                    any = true;
                    break;
                }
            }
        }
        if (!any) {
            return;
        }
    }
    // Walk from the end so the last entry of a key is the one kept.
    std::unordered_set<std::string_view> seen;
    seen.reserve(dictionary.size());
    std::vector<bool> keep(dictionary.size(), true);
    bool duplicates = false;
    // For keys a, b, a, the walk keeps index 2, keeps b and drops index 0, which gives b, a.
    for (std::size_t i = dictionary.size(); i-- > 0;) {
        if (!seen.insert(dictionary[i].first).second) {
            keep[i] = false;
            duplicates = true;
        }
    }
    if (!duplicates) {
        return;
    }
    // seen.size() is the number of distinct keys, which is exactly the number of entries kept.
    PropertyListValue::Dictionary kept;
    kept.reserve(seen.size());
    for (std::size_t i = 0; i < dictionary.size(); ++i) {
        if (keep[i]) {
            kept.push_back(std::move(dictionary[i]));
        }
    }
    dictionary = std::move(kept);
}

} // namespace orvella
