// JSON coding of log records.
#include <ThermalLogging/Model/JSONText.hpp>
#include <ThermalLogging/Model/ThermalLogRecord.hpp>
#include <limits>
#include <nlohmann/json.hpp>

namespace orvella {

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
    line += '\n';
    return line;
}

namespace {

const nlohmann::json& member(const nlohmann::json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end()) {
        throw ThermalLogRecordCodingError(std::string{"missing key "} + key);
    }
    return *found;
}

std::string stringMember(const nlohmann::json& object, const char* key) {
    const auto& value = member(object, key);
    if (!value.is_string()) {
        throw ThermalLogRecordCodingError(std::string{"expected a string for "} + key);
    }
    return value.get<std::string>();
}

std::int64_t integerMember(const nlohmann::json& object, const char* key, std::int64_t lowest,
                           std::int64_t highest) {
    const auto& value = member(object, key);
    if (value.is_number_integer()) {
        if (value.is_number_unsigned()) {
            const auto number = value.get<std::uint64_t>();
            if (number <= static_cast<std::uint64_t>(highest)) {
                return static_cast<std::int64_t>(number);
            }
        } else {
            const auto number = value.get<std::int64_t>();
            if (number >= lowest && number <= highest) {
                return number;
            }
        }
    }
    throw ThermalLogRecordCodingError(std::string{"expected an integer in range for "} + key);
}

} // namespace

ThermalLogRecord decodeThermalLogRecord(std::string_view json) {
    nlohmann::json object;
    try {
        object = nlohmann::json::parse(json);
    } catch (const nlohmann::json::exception& error) {
        throw ThermalLogRecordCodingError(error.what());
    }
    if (!object.is_object()) {
        throw ThermalLogRecordCodingError("expected an object");
    }
    ThermalLogRecord record;
    record.schema = integerMember(object, "schema", std::numeric_limits<std::int64_t>::min(),
                                  std::numeric_limits<std::int64_t>::max());
    const auto timestamp = jsontext::parseISO8601(stringMember(object, "timestamp"));
    if (!timestamp) {
        throw ThermalLogRecordCodingError("expected an ISO 8601 date for timestamp");
    }
    record.timestamp = *timestamp;
    record.component = stringMember(object, "component");
    const auto level = thermalLogLevelFromRaw(stringMember(object, "level"));
    if (!level) {
        throw ThermalLogRecordCodingError("unknown level");
    }
    record.level = *level;
    record.event = stringMember(object, "event");
    record.processIdentifier = static_cast<std::int32_t>(
        integerMember(object, "processIdentifier", std::numeric_limits<std::int32_t>::min(),
                      std::numeric_limits<std::int32_t>::max()));
    const auto& metadata = member(object, "metadata");
    if (!metadata.is_object()) {
        throw ThermalLogRecordCodingError("expected an object for metadata");
    }
    for (const auto& [key, value] : metadata.items()) {
        if (!value.is_string()) {
            throw ThermalLogRecordCodingError("expected string metadata values");
        }
        record.metadata.emplace(key, value.get<std::string>());
    }
    return record;
}

} // namespace orvella
