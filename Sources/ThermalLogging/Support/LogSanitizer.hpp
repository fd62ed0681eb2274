// Makes event names and metadata safe to write: short ASCII event tokens, no sensitive keys, clean values.
#pragma once

#include <ThermalLogging/API/EventLogging.hpp>
#include <string>
#include <string_view>

namespace orvella::LogSanitizer {

// The cleaned event name, never empty.
std::string event(std::string_view name);
// The cleaned metadata: at most 16 entries, chosen by key order.
EventMetadata metadata(const EventMetadata& metadata);

} // namespace orvella::LogSanitizer
