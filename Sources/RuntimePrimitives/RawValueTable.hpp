// Look-ups in the tables that pair each case of an enumeration with its raw value.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

namespace orvella {

template <typename Enum, std::size_t N>
constexpr std::string_view rawValueIn(const std::array<std::pair<Enum, std::string_view>, N>& table,
                                      Enum value) {
    for (const auto& [candidate, raw] : table) {
        if (candidate == value) {
            return raw;
        }
    }
    return {};
}

// Exact, case-sensitive match; no value for any other string.
template <typename Enum, std::size_t N>
constexpr std::optional<Enum> caseWithRawValue(const std::array<std::pair<Enum, std::string_view>, N>& table,
                                               std::string_view raw) {
    for (const auto& [candidate, name] : table) {
        if (name == raw) {
            return candidate;
        }
    }
    return std::nullopt;
}

} // namespace orvella
