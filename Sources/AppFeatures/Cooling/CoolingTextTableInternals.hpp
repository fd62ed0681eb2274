// Tables of the English texts shown for enumeration cases, checked against the case lists at compile time.
#pragma once

#include <QtCore/QCoreApplication>
#include <QtCore/QString>
#include <array>
#include <cstddef>
#include <utility>

namespace orvella::cooling_text {

// The translation context of every text of the cooling screen; texts shared by two rules are one key.
inline constexpr const char* context = "CoolingPresentation";

inline QString translated(const char* english) {
    return QCoreApplication::translate(context, english);
}

template <typename Enum, std::size_t N> using TextTable = std::array<std::pair<Enum, const char*>, N>;

// The English text of a case; empty for a case the table does not list, which followsCases rules out.
template <typename Enum, std::size_t N> const char* englishOf(const TextTable<Enum, N>& table, Enum value) {
    for (const auto& [candidate, english] : table) {
        if (candidate == value) {
            return english;
        }
    }
    return "";
}

template <typename Enum, std::size_t N> QString textOf(const TextTable<Enum, N>& table, Enum value) {
    return translated(englishOf(table, value));
}

// For static_assert beside a table: one row per case, in the order of the enumeration's case list.
template <typename Enum, std::size_t N, std::size_t M>
constexpr bool followsCases(const TextTable<Enum, N>& texts, const std::array<Enum, M>& cases) {
    if (N != M) {
        return false;
    }
    for (std::size_t i = 0; i < N; ++i) {
        if (texts[i].first != cases[i]) {
            return false;
        }
    }
    return true;
}

} // namespace orvella::cooling_text
