// Feeds arbitrary files to the identity-note reader, which reads the executables of peer processes.
#include <Platform/CodeIdentity/IdentityNote.hpp>
#include <cstddef>
#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const int fd = ::memfd_create("identity-note-fuzz", MFD_CLOEXEC);
    if (fd < 0 || ::ftruncate(fd, 0) != 0 || ::pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) {
        return 0;
    }
    (void)orvella::codeidentity::readIdentityNote(fd);
    (void)orvella::IdentityNote::fromDescriptor(std::span(reinterpret_cast<const std::byte*>(data), size));
    return 0;
}
