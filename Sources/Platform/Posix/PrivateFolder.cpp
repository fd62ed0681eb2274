// Private folders: made with an exact mode, checked on the opened folder.
#include <Platform/Posix/FileDescriptor.hpp>
#include <Platform/Posix/FileEntries.hpp>
#include <Platform/Posix/PrivateFolder.hpp>
#include <Platform/Posix/SystemError.hpp>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace orvella::posix {

bool folderIsTrusted(const struct stat& status, mode_t mode, uid_t owner) {
    return S_ISDIR(status.st_mode) && status.st_uid == owner && (status.st_mode & 0777 & ~mode) == 0;
}

bool folderIsTrusted(const std::filesystem::path& path, mode_t mode, uid_t owner) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && folderIsTrusted(status, mode, owner);
}

void makePrivateFolder(const std::filesystem::path& path, mode_t mode, uid_t owner) {
    const bool made = ::mkdir(path.c_str(), mode) == 0;
    if (!made && errno != EEXIST) {
        throwErrno(errno, "cannot make " + path.string());
    }
    // Opened without following a link, so that the checks and the mode change reach the folder itself.
    const FileDescriptor folder{::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
    if (!folder.valid()) {
        throwErrno(errno == ELOOP ? ENOTDIR : errno, path.string() + " is not a folder");
    }
    struct stat status {};
    if (::fstat(folder.get(), &status) != 0) {
        throwErrno(errno, "cannot inspect " + path.string());
    }
    // The umask may have taken bits the owner needs; only a folder made here is changed.
    if (made && (status.st_mode & 07777) != mode) {
        applyAttributes(folder.get(), mode, std::nullopt);
        if (::fstat(folder.get(), &status) != 0) {
            throwErrno(errno, "cannot inspect " + path.string());
        }
    }
    if (!folderIsTrusted(status, mode, owner)) {
        throwErrno(EPERM, path.string() + " is not a private folder of its owner");
    }
}

} // namespace orvella::posix
