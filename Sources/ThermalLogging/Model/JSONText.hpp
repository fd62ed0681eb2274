// The JSON text conventions shared by log lines and the diagnostics manifest: ISO 8601 dates to whole
// seconds in UTC, and slashes escaped inside strings.
#pragma once

#include <RuntimePrimitives/WallClock.hpp>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace orvella::jsontext {

// "YYYY-MM-DDTHH:MM:SSZ"; the fraction of the second is dropped, never rounded up.
std::string iso8601(WallClockTime time);
// Reads the form above back; nothing for any other text.
std::optional<WallClockTime> parseISO8601(std::string_view text);

// Escapes every "/" of serialised JSON as "\/". A slash can only occur inside a string there, and no
// byte of a multi-byte UTF-8 sequence equals it.
std::string escapingSlashes(const std::string& json);

// Reading the members of decoded JSON. Every missing key or value of the wrong type throws
// JSONShapeError, which each decoder reports as its own coding error.
class JSONShapeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Parses the text; throws JSONShapeError for anything but one JSON object.
nlohmann::json parseObject(std::string_view json);
const nlohmann::json& member(const nlohmann::json& object, const char* key);
std::string stringMember(const nlohmann::json& object, const char* key);
std::vector<std::string> stringsMember(const nlohmann::json& object, const char* key);
// An integer within lowest...highest; fractions and numbers outside the range are refused.
std::int64_t integerMember(const nlohmann::json& object, const char* key, std::int64_t lowest,
                           std::int64_t highest);
// A date in the form iso8601 writes.
WallClockTime dateMember(const nlohmann::json& object, const char* key);

} // namespace orvella::jsontext
