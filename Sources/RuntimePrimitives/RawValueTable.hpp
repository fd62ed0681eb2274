// The one shape of an enumeration's table: each case with its raw value (the name or number stored in
// documents) and, where a binary frame carries the case, its wire code. Every look-up reads the table, so
// neither stored values nor wire codes depend on the order the cases are declared in.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>

namespace orvella {

// One row. A wire code is pinned per case and 0 is never one: a table whose enumeration never crosses a
// frame leaves every code 0.
template <typename Enum, typename Raw = std::string_view> struct EnumCase {
    Enum value;
    Raw raw;
    std::uint8_t code = 0;
};

template <typename Enum, typename Raw, std::size_t N>
using EnumCaseTable = std::array<EnumCase<Enum, Raw>, N>;

// The raw value of a case; an empty (zero) raw value for a case the table does not list.
template <typename Enum, typename Raw, std::size_t N>
constexpr Raw rawValueIn(const EnumCaseTable<Enum, Raw, N>& table, Enum value) {
    for (const auto& row : table) {
        if (row.value == value) {
            return row.raw;
        }
    }
    return Raw{};
}

// Exact, case-sensitive match; no value for any other raw value.
template <typename Enum, typename Raw, std::size_t N>
constexpr std::optional<Enum> caseWithRawValue(const EnumCaseTable<Enum, Raw, N>& table,
                                               std::type_identity_t<Raw> raw) {
    for (const auto& row : table) {
        if (row.raw == raw) {
            return row.value;
        }
    }
    return std::nullopt;
}

// The wire code of a case; 0 for a case the table does not list.
template <typename Enum, typename Raw, std::size_t N>
constexpr std::uint8_t wireCodeIn(const EnumCaseTable<Enum, Raw, N>& table, Enum value) {
    for (const auto& row : table) {
        if (row.value == value) {
            return row.code;
        }
    }
    return 0;
}

// No case for 0 or for a code the table does not pin.
template <typename Enum, typename Raw, std::size_t N>
constexpr std::optional<Enum> caseWithWireCode(const EnumCaseTable<Enum, Raw, N>& table, std::uint8_t code) {
    if (code == 0) {
        return std::nullopt;
    }
    for (const auto& row : table) {
        if (row.code == code) {
            return row.value;
        }
    }
    return std::nullopt;
}

// Every case in the table's order: the enumeration's allCases.
template <typename Enum, typename Raw, std::size_t N>
constexpr std::array<Enum, N> allCasesIn(const EnumCaseTable<Enum, Raw, N>& table) {
    std::array<Enum, N> cases{};
    for (std::size_t i = 0; i < N; ++i) {
        cases[i] = table[i].value;
    }
    return cases;
}

// For static_assert beside a table: no case, raw value or nonzero wire code appears twice, and either
// every row pins a wire code or none does.
template <typename Enum, typename Raw, std::size_t N>
constexpr bool listsNoCaseTwice(const EnumCaseTable<Enum, Raw, N>& table) {
    std::size_t coded = 0;
    for (std::size_t i = 0; i < N; ++i) {
        coded += table[i].code != 0 ? 1 : 0;
        for (std::size_t j = i + 1; j < N; ++j) {
            if (table[i].value == table[j].value || table[i].raw == table[j].raw ||
                (table[i].code != 0 && table[i].code == table[j].code)) {
                return false;
            }
        }
    }
    return coded == 0 || coded == N;
}

// For an enumeration numbered from 0 without gaps: each of the numbers 0 to N - 1 is listed once, besides
// what listsNoCaseTwice checks.
template <typename Enum, typename Raw, std::size_t N>
constexpr bool listsEveryCaseOnce(const EnumCaseTable<Enum, Raw, N>& table) {
    for (std::size_t number = 0; number < N; ++number) {
        std::size_t found = 0;
        for (const auto& row : table) {
            const auto underlying = static_cast<std::underlying_type_t<Enum>>(row.value);
            found += static_cast<std::size_t>(underlying) == number ? 1 : 0;
        }
        if (found != 1) {
            return false;
        }
    }
    return listsNoCaseTwice(table);
}

} // namespace orvella
