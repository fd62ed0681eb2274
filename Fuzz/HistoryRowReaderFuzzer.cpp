// Feeds untrusted stored payloads to the history-row reader beside the general JSON reader and the
// whole-snapshot decoder: text the general reader refuses must be refused, a payload the whole-snapshot
// path reads must give the same row, and nothing but decodeFailed may escape.
#include <DomainModels/DashboardSnapshot.hpp>
#include <Platform/Coding/Coding.hpp>
#include <TelemetryStore/HistoryRowReader.hpp>
#include <TelemetryStore/TelemetryStoreError.hpp>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace {

using namespace orvella;

void check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::optional<HistoricalTelemetrySample> row;
    try {
        row = history_row_reader::read(text);
    } catch (const TelemetryStoreError& error) {
        check(error.kind() == TelemetryStoreError::Kind::decodeFailed);
    }
    bool isJSON = true;
    try {
        readJSON(text);
    } catch (const DecodingError&) {
        isJSON = false;
    }
    if (!isJSON) {
        check(!row);
        return 0;
    }
    try {
        const HistoricalTelemetrySample whole(decodeJSON<DashboardSnapshot>(text));
        check(row && *row == whole);
    } catch (const DecodingError&) {
    } catch (const CustomCurveValidationException&) {
    } catch (const CustomCoolingProfileValidationException&) {
    }
    return 0;
}
