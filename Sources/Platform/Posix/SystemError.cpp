// Failed system calls as exceptions that keep their errno.
#include <Platform/Posix/SystemError.hpp>
#include <system_error>

namespace orvella::posix {

void throwErrno(int error, const std::string& what) {
    throw std::system_error(error, std::generic_category(), what);
}

} // namespace orvella::posix
