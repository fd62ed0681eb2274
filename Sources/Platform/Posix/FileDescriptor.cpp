// Closing of owned descriptors.
#include <Platform/Posix/FileDescriptor.hpp>
#include <unistd.h>

namespace orvella::posix {

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
        reset(other.release());
    }
    return *this;
}

FileDescriptor::~FileDescriptor() {
    reset();
}

void FileDescriptor::reset(int descriptor) noexcept {
    // Taking the descriptor already held must not close it under the new owner.
    if (descriptor_ >= 0 && descriptor_ != descriptor) {
        ::close(descriptor_);
    }
    descriptor_ = descriptor;
}

} // namespace orvella::posix
