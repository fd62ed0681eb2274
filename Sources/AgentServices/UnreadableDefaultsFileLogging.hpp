// Turns the defaults layer's report of an unreadable suite file into one log event.
#pragma once

#include <Platform/Defaults/UnreadableDefaultsFile.hpp>
#include <ThermalLogging/API/EventLogging.hpp>
#include <memory>

namespace orvella {

// "defaults.unreadable_file_kept_aside" (warning) when the file was moved aside, with the suite file's
// name, the reason and the name it now has; "defaults.unreadable_file_not_moved" (error) when it could
// not be moved and the write was refused, with the reason and the errno. Names only, never folders.
UnreadableDefaultsFileHandler loggingUnreadableDefaultsFiles(std::shared_ptr<EventLogging> logger);

} // namespace orvella
