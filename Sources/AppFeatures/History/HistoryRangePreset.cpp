// Raw values, durations and titles of the history presets.
#include <AppFeatures/History/HistoryRangePreset.hpp>

namespace orvella {

// Reads the preset's row in historyRangePresetCases, so the raw text is the table's string,
// "oneHour" for oneHour.
std::string_view rawValue(HistoryRangePreset preset) {
    return rawValueIn(historyRangePresetCases, preset);
}

// Reverse lookup through the same table rawValue reads, so the two conversions agree as long as
// each case has one row.
std::optional<HistoryRangePreset> historyRangePresetFromRawValue(std::string_view raw) {
    return caseWithRawValue(historyRangePresetCases, raw);
}

// Seconds: 900 is 15 × 60, 3600 is 60 × 60, 21600 is 6 × 3600 and 86400 is 24 × 3600.
double duration(HistoryRangePreset preset) {
    switch (preset) {
    case HistoryRangePreset::fifteenMinutes:
        return 900;
    case HistoryRangePreset::oneHour:
        return 3600;
    case HistoryRangePreset::sixHours:
        return 21600;
    case HistoryRangePreset::twentyFourHours:
        return 86400;
    }
    // Reached only for a value outside the four enumerators, such as an integer cast to the enum.
    return 0;
}

std::string_view title(HistoryRangePreset preset) {
    switch (preset) {
    case HistoryRangePreset::fifteenMinutes:
        return "15m";
    case HistoryRangePreset::oneHour:
        return "1h";
    case HistoryRangePreset::sixHours:
        return "6h";
    case HistoryRangePreset::twentyFourHours:
        return "24h";
    }
    // Reached only for a value outside the four enumerators; the view is empty then.
    return {};
}

} // namespace orvella
