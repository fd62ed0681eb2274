// The JSON text conventions shared by log lines and the diagnostics manifest: ISO 8601 dates to whole
// seconds in UTC, and slashes escaped inside strings.
#pragma once

#include <ThermalLogging/Model/WallClock.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace orvella::jsontext {

// "YYYY-MM-DDTHH:MM:SSZ"; the fraction of the second is dropped, never rounded up.
std::string iso8601(WallClockTime time);
// Reads the form above back; nothing for any other text.
std::optional<WallClockTime> parseISO8601(std::string_view text);

// Escapes every "/" of serialised JSON as "\/". A slash can only occur inside a string there, and no
// byte of a multi-byte UTF-8 sequence equals it.
std::string escapingSlashes(const std::string& json);

} // namespace orvella::jsontext
