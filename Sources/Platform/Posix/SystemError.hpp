// Failed system calls as exceptions that keep their errno.
#pragma once

#include <string>

namespace orvella::posix {

// Throws std::system_error in the generic category.
[[noreturn]] void throwErrno(int error, const std::string& what);

} // namespace orvella::posix
