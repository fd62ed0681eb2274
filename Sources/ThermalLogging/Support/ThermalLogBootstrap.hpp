// Each program's log configuration, and the logger it keeps for its whole life: the rotating file, or
// standard error when the log folder cannot be used at start.
#pragma once

#include <ThermalLogging/API/EventLogging.hpp>
#include <ThermalLogging/Rotation/RotatingFileLogConfiguration.hpp>
#include <cstdint>
#include <memory>

namespace orvella::ThermalLogBootstrap {

inline constexpr std::int64_t maximumFileBytes = 5242880;
inline constexpr std::int64_t archiveCount = 5;

// The app and the agent log into the user's log folder, readable by the user alone; the helper into
// the system log folder, readable by the group "adm". Throws RotatingFileLogConfigurationException.
RotatingFileLogConfiguration configuration(ThermalLogComponent component);

// Called once per program at start; never fails. When the file logger cannot be made, the one line
// "logging.file_unavailable" goes to standard error and so does every later event.
std::shared_ptr<EventLogging> make(ThermalLogComponent component);

} // namespace orvella::ThermalLogBootstrap
