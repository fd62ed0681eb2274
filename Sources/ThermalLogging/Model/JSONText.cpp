// ISO 8601 dates and slash escaping for the JSON this module writes.
#include <ThermalLogging/Model/JSONText.hpp>
#include <cstdio>
#include <ctime>
#include <nlohmann/json.hpp>

namespace orvella::jsontext {

std::string iso8601(WallClockTime time) {
    const auto seconds = std::chrono::floor<std::chrono::seconds>(time).time_since_epoch().count();
    const auto days =
        std::chrono::floor<std::chrono::days>(std::chrono::sys_seconds{std::chrono::seconds{seconds}});
    const std::chrono::year_month_day date{days};
    const std::chrono::hh_mm_ss clock{std::chrono::seconds{seconds} - days.time_since_epoch()};
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                  static_cast<int>(clock.seconds().count()));
    return text;
}

namespace {

// Reads exactly `digits` characters from offset and refuses any that is not an ASCII digit, so
// signs and spaces fail; the caller has already checked the length, so every index is in range.
bool readNumber(std::string_view text, std::size_t offset, std::size_t digits, int& value) {
    value = 0;
    for (std::size_t i = 0; i < digits; ++i) {
        const char digit = text[offset + i];
        if (digit < '0' || digit > '9') {
            return false;
        }
        value = value * 10 + (digit - '0');
    }
    return true;
}

} // namespace

// The fixed length of 20 and fixed separator positions accept only the exact form iso8601 writes;
// offsets, fractions and lowercase letters give nothing.
std::optional<WallClockTime> parseISO8601(std::string_view text) {
    if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
        text[16] != ':' || text[19] != 'Z') {
        return std::nullopt;
    }
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!readNumber(text, 0, 4, year) || !readNumber(text, 5, 2, month) || !readNumber(text, 8, 2, day) ||
        !readNumber(text, 11, 2, hour) || !readNumber(text, 14, 2, minute) ||
        !readNumber(text, 17, 2, second)) {
        return std::nullopt;
    }
    const std::chrono::year_month_day date{std::chrono::year{year},
                                           std::chrono::month{static_cast<unsigned>(month)},
                                           std::chrono::day{static_cast<unsigned>(day)}};
    // year_month_day::ok refuses impossible dates such as 2023-02-30 or month 00, and a second of
    // 60 is refused as well.
    if (!date.ok() || hour > 23 || minute > 59 || second > 59) {
        return std::nullopt;
    }
    const auto point = std::chrono::sys_days{date} + std::chrono::hours{hour} + std::chrono::minutes{minute} +
                       std::chrono::seconds{second};
    // Converts the whole-second result to WallClockTime's own duration, so the value carries no
    // fraction.
    return std::chrono::time_point_cast<WallClockTime::duration>(point);
}

// Works byte by byte: {"p":"a/b"} becomes {"p":"a\/b"}. The extra 8 bytes reserved are only a
// first guess; the string grows as needed.
std::string escapingSlashes(const std::string& json) {
    std::string escaped;
    escaped.reserve(json.size() + 8);
    for (const char byte : json) {
        if (byte == '/') {
            escaped += '\\';
        }
        escaped += byte;
    }
    return escaped;
}

// Syntax errors from nlohmann become JSONShapeError, and valid JSON that is not an object, such as
// "[1]" or "3", is refused as well.
nlohmann::json parseObject(std::string_view json) {
    nlohmann::json object;
    try {
        object = nlohmann::json::parse(json);
    } catch (const nlohmann::json::exception& error) {
        throw JSONShapeError(error.what());
    }
    if (!object.is_object()) {
        throw JSONShapeError("expected an object");
    }
    return object;
}

// Checking the kind first gives a JSONShapeError naming the key when a nested value, such as a
// component entry, is not an object.
const nlohmann::json& member(const nlohmann::json& object, const char* key) {
    if (!object.is_object()) {
        throw JSONShapeError(std::string{"expected an object holding "} + key);
    }
    const auto found = object.find(key);
    if (found == object.end()) {
        throw JSONShapeError(std::string{"missing key "} + key);
    }
    return *found;
}

std::string stringMember(const nlohmann::json& object, const char* key) {
    const auto& value = member(object, key);
    if (!value.is_string()) {
        throw JSONShapeError(std::string{"expected a string for "} + key);
    }
    return value.get<std::string>();
}

// An empty list gives an empty vector; a single non-string element refuses the whole list.
std::vector<std::string> stringsMember(const nlohmann::json& object, const char* key) {
    const auto& value = member(object, key);
    if (!value.is_array()) {
        throw JSONShapeError(std::string{"expected a list for "} + key);
    }
    std::vector<std::string> strings;
    strings.reserve(value.size());
    for (const auto& element : value) {
        if (!element.is_string()) {
            throw JSONShapeError(std::string{"expected strings in "} + key);
        }
        strings.push_back(element.get<std::string>());
    }
    return strings;
}

// When parsing, nlohmann stores non-negative integers as unsigned and negative ones as signed, so
// both branches are needed; fractions such as 1.0 are neither and fall through to the throw. For
// processIdentifier's 32-bit range, 4294967296 arrives unsigned, exceeds highest and is refused.
std::int64_t integerMember(const nlohmann::json& object, const char* key, std::int64_t lowest,
                           std::int64_t highest) {
    const auto& value = member(object, key);
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (highest >= 0 && number <= static_cast<std::uint64_t>(highest)) {
            return static_cast<std::int64_t>(number);
        }
    } else if (value.is_number_integer()) {
        const auto number = value.get<std::int64_t>();
        if (number >= lowest && number <= highest) {
            return number;
        }
    }
    throw JSONShapeError(std::string{"expected an integer in range for "} + key);
}

// A missing key or non-string value fails inside stringMember; a string in any other form fails
// here.
WallClockTime dateMember(const nlohmann::json& object, const char* key) {
    const auto date = parseISO8601(stringMember(object, key));
    if (!date) {
        throw JSONShapeError(std::string{"expected an ISO 8601 date for "} + key);
    }
    return *date;
}

} // namespace orvella::jsontext
