// The identifier of the current boot, written into every stored row: monotonic timestamps start again
// at each boot, and the identifier keeps the rows of different boots apart.
#pragma once

#include <string>
#include <string_view>

namespace orvella::boot_session {

// "<seconds>.<microseconds>" of the boot time, or "process-" and a fresh lower-case UUID when the boot
// time cannot be read (each start then counts as its own boot).
std::string currentBootSessionID();

// Keeps letters, marks, numbers, "-", "." and "_", then the first 128 characters; "unknown" when nothing
// remains.
std::string sanitizedBootSessionID(std::string_view identifier);

} // namespace orvella::boot_session
