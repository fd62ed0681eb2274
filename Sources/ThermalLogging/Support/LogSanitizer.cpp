// Cleaning of event names and metadata before anything is written.
#include <Platform/Text/Text.hpp>
#include <ThermalLogging/Support/LogSanitizer.hpp>
#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>
#include <vector>

namespace orvella::LogSanitizer {
namespace {

constexpr std::size_t eventCharacterLimit = 64;
constexpr std::size_t keyCharacterLimit = 48;
constexpr std::size_t valueCharacterLimit = 256;
constexpr std::size_t entryLimit = 16;

// Tested against the whole lower-cased key, so a key is dropped wherever the fragment sits in it.
constexpr std::array<std::string_view, 15> deniedKeyFragments{
    "account",  "argument", "authorization", "command", "cookie", "document", "email",    "home",
    "password", "path",     "secret",        "serial",  "token",  "url",      "username",
};

bool isASCIIAlphanumeric(char32_t scalar) {
    return (scalar >= U'a' && scalar <= U'z') || (scalar >= U'A' && scalar <= U'Z') ||
           (scalar >= U'0' && scalar <= U'9');
}

// Callers may hand over any bytes; everything below works on well-formed UTF-8.
std::string wellFormed(std::string_view bytes) {
    return text::isValidUTF8(bytes) ? std::string(bytes) : text::repairedUTF8(bytes);
}

// Keeps the allowed ASCII scalars and puts one "_" for every other scalar.
template <typename Allowed> std::string replacingDisallowed(std::string_view utf8, Allowed&& allowed) {
    std::string out;
    out.reserve(utf8.size());
    text::forEachScalar(
        utf8, [&](char32_t scalar) { out.push_back(allowed(scalar) ? static_cast<char>(scalar) : '_'); });
    return out;
}

// Removes every character of `trimmed` from both ends of ASCII text.
std::string trimming(std::string_view ascii, std::string_view trimmed) {
    const auto begin = ascii.find_first_not_of(trimmed);
    if (begin == std::string_view::npos) {
        return {};
    }
    const auto end = ascii.find_last_not_of(trimmed);
    return std::string(ascii.substr(begin, end - begin + 1));
}

bool isDenied(std::string_view key) {
    const std::string lowered = text::lowercased(key);
    return std::any_of(deniedKeyFragments.begin(), deniedKeyFragments.end(), [&](std::string_view fragment) {
        return lowered.find(fragment) != std::string::npos;
    });
}

std::string metadataKey(std::string_view key) {
    const std::string kept = text::prefixCharacters(key, keyCharacterLimit);
    const std::string replaced = replacingDisallowed(
        kept, [](char32_t scalar) { return isASCIIAlphanumeric(scalar) || scalar == U'_'; });
    return trimming(replaced, "_");
}

std::string metadataValue(std::string_view value) {
    // Replacing first: a replaced joiner or CR LF changes where characters begin.
    return text::prefixCharacters(text::replacingControlAndFormat(value, U' '), valueCharacterLimit);
}

struct OrderedEntry {
    std::string key;
    const std::string* value;
};

// Entries in the platform's string order of their keys. The map is in byte order, which is the same
// order when every key is ASCII.
std::vector<OrderedEntry> entriesInKeyOrder(const EventMetadata& metadata) {
    std::vector<OrderedEntry> entries;
    entries.reserve(metadata.size());
    bool allASCII = true;
    for (const auto& [key, value] : metadata) {
        allASCII = allASCII && text::isASCII(key);
        entries.push_back({wellFormed(key), &value});
    }
    if (allASCII) {
        return entries;
    }
    std::vector<std::pair<std::string, std::size_t>> sortKeys;
    sortKeys.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        sortKeys.emplace_back(text::nfc(entries[i].key), i);
    }
    // Distinct keys with equal canonical forms stay in byte order (the map's order), so the walk is
    // deterministic.
    std::stable_sort(sortKeys.begin(), sortKeys.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<OrderedEntry> ordered;
    ordered.reserve(entries.size());
    for (const auto& [canonical, index] : sortKeys) {
        ordered.push_back(std::move(entries[index]));
    }
    return ordered;
}

} // namespace

std::string event(std::string_view name) {
    const std::string kept = text::prefixCharacters(wellFormed(name), eventCharacterLimit);
    const std::string replaced = replacingDisallowed(kept, [](char32_t scalar) {
        return isASCIIAlphanumeric(scalar) || scalar == U'.' || scalar == U'_' || scalar == U'-';
    });
    std::string trimmed = trimming(replaced, "._-");
    return trimmed.empty() ? std::string("invalid_event") : trimmed;
}

EventMetadata metadata(const EventMetadata& metadata) {
    EventMetadata result;
    for (const auto& entry : entriesInKeyOrder(metadata)) {
        if (result.size() == entryLimit) {
            break;
        }
        if (isDenied(entry.key)) {
            continue;
        }
        std::string key = metadataKey(entry.key);
        if (key.empty() || result.contains(key)) {
            continue;
        }
        result.emplace(std::move(key), metadataValue(wellFormed(*entry.value)));
    }
    return result;
}

} // namespace orvella::LogSanitizer
