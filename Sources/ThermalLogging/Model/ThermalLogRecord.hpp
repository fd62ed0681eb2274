// One logged event as it is stored: one JSON object per line of a log file.
#pragma once

#include <RuntimePrimitives/WallClock.hpp>
#include <ThermalLogging/API/EventLogging.hpp>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace orvella {

struct ThermalLogRecord {
    std::int64_t schema = 1;
    WallClockTime timestamp;
    std::string component;
    ThermalLogLevel level = ThermalLogLevel::info;
    std::string event;
    std::int32_t processIdentifier = 0;
    EventMetadata metadata;

    bool operator==(const ThermalLogRecord&) const = default;
};

class ThermalLogRecordCodingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One compact JSON object with sorted keys, slashes escaped, the date to whole seconds, and a final
// line feed. Throws ThermalLogRecordCodingError when a string is not valid UTF-8.
std::string encodeJSONLine(const ThermalLogRecord& record);

// Reads one JSON object back; every key must be present with a value of the right type.
// Throws ThermalLogRecordCodingError otherwise.
ThermalLogRecord decodeThermalLogRecord(std::string_view json);

} // namespace orvella
