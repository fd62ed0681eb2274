// Taking and releasing an opened folder's lock, with a bounded wait.
#include <Platform/Posix/DirectoryLock.hpp>
#include <Platform/Posix/SystemError.hpp>
#include <cerrno>
#include <string>
#include <sys/file.h>
#include <thread>

namespace orvella::posix {

DirectoryLock::DirectoryLock(const DirectoryDescriptor& folder, std::chrono::milliseconds patience,
                             const std::filesystem::path& shownPath)
    : descriptor_(folder.get()) {
    const auto giveUp = std::chrono::steady_clock::now() + patience;
    // Non-blocking tries, so that the wait stays bounded by `patience`.
    while (::flock(descriptor_, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) {
            continue;
        }
        // An error other than contention, such as a file system without flock, returns with held_
        // false.
        if (errno != EWOULDBLOCK) {
            return;
        }
        if (std::chrono::steady_clock::now() >= giveUp) {
            throwErrno(EWOULDBLOCK, shownPath.string() + " stayed locked by another process for " +
                                        std::to_string(patience.count()) + " ms");
        }
        // With 100 ms of patience, this gives about ten tries.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    held_ = true;
}

// Unlocks only when the constructor took the lock.
DirectoryLock::~DirectoryLock() {
    if (held_) {
        ::flock(descriptor_, LOCK_UN);
    }
}

} // namespace orvella::posix
