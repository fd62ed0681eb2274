// Keeps descriptors 0, 1 and 2 taken, so that no file a program opens later can land on them, and says a
// line on standard error for whoever started a program.
#pragma once

#include <string_view>

namespace orvella::posix {

// Opens /dev/null on each of descriptors 0 to 2 that is closed (read-only on 0, write-only on 1 and 2);
// open ones are left alone. Call it first thing in main, before any thread or file exists. Returns false
// when /dev/null could not be opened on one of them.
bool openMissingStandardDescriptors() noexcept;

// Writes the line and a newline to descriptor 2 in one call, so that lines of other writers never cut into
// it; a failure, or a shorter write, loses (the rest of) the line.
void writeLineToStandardError(std::string_view line) noexcept;

} // namespace orvella::posix
