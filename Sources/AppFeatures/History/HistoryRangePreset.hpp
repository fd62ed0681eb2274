// The four preset durations of the history window.
#pragma once

#include <RuntimePrimitives/RawValueTable.hpp>
#include <array>
#include <optional>
#include <string_view>

namespace orvella {

enum class HistoryRangePreset { fifteenMinutes, oneHour, sixHours, twentyFourHours };

// Row order fixes the order of allHistoryRangePresets, which matchingPreset scans shortest first;
// the strings are the raw values.
inline constexpr EnumCaseTable<HistoryRangePreset, std::string_view, 4> historyRangePresetCases{{
    {HistoryRangePreset::fifteenMinutes, "fifteenMinutes"},
    {HistoryRangePreset::oneHour, "oneHour"},
    {HistoryRangePreset::sixHours, "sixHours"},
    {HistoryRangePreset::twentyFourHours, "twentyFourHours"},
}};
// The build fails if listsEveryCaseOnce rejects the table, so a new enumerator needs its row here
// and the size 4 raised in both declarations.
static_assert(listsEveryCaseOnce(historyRangePresetCases));
// Taken from the table rather than listed by hand, so it keeps the table's order.
inline constexpr std::array<HistoryRangePreset, 4> allHistoryRangePresets =
    allCasesIn(historyRangePresetCases);

std::string_view rawValue(HistoryRangePreset preset);
std::optional<HistoryRangePreset> historyRangePresetFromRawValue(std::string_view raw);

// Seconds.
double duration(HistoryRangePreset preset);
// Shown verbatim in every language.
std::string_view title(HistoryRangePreset preset);

} // namespace orvella
