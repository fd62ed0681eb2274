// An exclusive lock on an opened folder, so that processes that change the folder's entries together
// take turns.
#pragma once

#include <Platform/Posix/DirectoryDescriptor.hpp>
#include <chrono>
#include <filesystem>

namespace orvella::posix {

// An flock on the folder's descriptor, released when the lock goes away; the descriptor must outlive
// it. It holds off only those that take it too; every open of the folder counts as another holder, in
// this process as well.
class DirectoryLock {
public:
    // Tries again while another holds the lock, for up to `patience`, then throws std::system_error
    // (EWOULDBLOCK) naming `shownPath`. On a file system without such locks nothing is held, and nothing
    // thrown.
    DirectoryLock(const DirectoryDescriptor& folder, std::chrono::milliseconds patience,
                  const std::filesystem::path& shownPath);
    ~DirectoryLock();
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;

    bool held() const noexcept { return held_; }

private:
    int descriptor_;
    bool held_ = false;
};

} // namespace orvella::posix
