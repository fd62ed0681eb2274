// JSON coding of log records.
#include <ThermalLogging/Model/JSONText.hpp>
#include <ThermalLogging/Model/ThermalLogRecord.hpp>
#include <limits>
#include <nlohmann/json.hpp>

namespace orvella {

// Fields can be assigned in any order because the object sorts its keys on output. The metadata
// object is written even when empty, as "metadata":{}, because the decoder requires the key.
// Invalid UTF-8 in any string makes dump throw, reported as ThermalLogRecordCodingError.
std::string encodeJSONLine(const ThermalLogRecord& record) {
    nlohmann::json object = nlohmann::json::object();
    object["schema"] = record.schema;
    object["timestamp"] = jsontext::iso8601(record.timestamp);
    object["component"] = record.component;
    object["level"] = std::string{rawValue(record.level)};
    object["event"] = record.event;
    object["processIdentifier"] = record.processIdentifier;
    object["metadata"] = nlohmann::json::object();
    for (const auto& [key, value] : record.metadata) {
        object["metadata"][key] = value;
    }
    std::string line;
    try {
        // The object type is a std::map: keys come out in byte order at every level.
        line = jsontext::escapingSlashes(object.dump());
    } catch (const nlohmann::json::exception& error) {
        throw ThermalLogRecordCodingError(error.what());
    }
    // The line feed is appended after escaping, so each encoded record ends exactly one line of
    // the log file.
    line += '\n';
    return line;
}

// Errors from the jsontext readers become ThermalLogRecordCodingError; the record's own errors
// thrown inside the try pass through unchanged.
ThermalLogRecord decodeThermalLogRecord(std::string_view json) {
    using namespace jsontext;
    try {
        const nlohmann::json object = parseObject(json);
        ThermalLogRecord record;
        record.schema = integerMember(object, "schema", std::numeric_limits<std::int64_t>::min(),
                                      std::numeric_limits<std::int64_t>::max());
        record.timestamp = dateMember(object, "timestamp");
        record.component = stringMember(object, "component");
        const auto level = thermalLogLevelFromRaw(stringMember(object, "level"));
        if (!level) {
            throw ThermalLogRecordCodingError("unknown level");
        }
        record.level = *level;
        record.event = stringMember(object, "event");
        // The range given to integerMember is exactly int32's, so the cast cannot change the
        // value.
        record.processIdentifier = static_cast<std::int32_t>(
            integerMember(object, "processIdentifier", std::numeric_limits<std::int32_t>::min(),
                          std::numeric_limits<std::int32_t>::max()));
        const auto& metadata = member(object, "metadata");
        if (!metadata.is_object()) {
            throw ThermalLogRecordCodingError("expected an object for metadata");
        }
        // Every metadata value must be a string; a number or null refuses the whole record rather
        // than being dropped.
        for (const auto& [key, value] : metadata.items()) {
            if (!value.is_string()) {
                throw ThermalLogRecordCodingError("expected string metadata values");
            }
            record.metadata.emplace(key, value.get<std::string>());
        }
        return record;
    } catch (const JSONShapeError& error) {
        throw ThermalLogRecordCodingError(error.what());
    }
}

} // namespace orvella
