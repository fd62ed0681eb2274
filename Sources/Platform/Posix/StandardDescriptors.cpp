// Filling closed standard descriptors with /dev/null.
#include <Platform/Posix/StandardDescriptors.hpp>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace orvella::posix {

bool openMissingStandardDescriptors() noexcept {
    for (int descriptor = 0; descriptor <= 2; ++descriptor) {
        if (::fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) {
            continue;
        }
        // open() takes the lowest free number, which is this one, since the lower ones are taken.
        const int opened = ::open("/dev/null", descriptor == 0 ? O_RDONLY : O_WRONLY);
        if (opened != descriptor) {
            if (opened >= 0) {
                ::close(opened);
            }
            return false;
        }
    }
    return true;
}

} // namespace orvella::posix
