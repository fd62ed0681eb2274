// Entry operations relative to an opened folder.
#include <Platform/Posix/DirectoryDescriptor.hpp>
#include <Platform/Posix/SystemError.hpp>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace orvella::posix {
namespace {

// Refuses any name that could leave the folder or be read as a path: "..", an inner '/' or an
// empty name. A '\0' is refused because c_str() would cut the name short at it and act on a
// different entry.
const std::string& component(const std::string& name) {
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
        name.find('\0') != std::string::npos) {
        throwErrno(EINVAL, "not a name inside a folder: " + name);
    }
    return name;
}

// O_DIRECTORY makes anything but a folder fail; O_NOFOLLOW makes a link at the last component
// fail; O_CLOEXEC keeps the descriptor out of programs this process executes.
constexpr int folderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

} // namespace

DirectoryDescriptor DirectoryDescriptor::open(const std::filesystem::path& path) {
    // Only the last component of `path` is refused as a link; links earlier in the path are
    // followed.
    FileDescriptor descriptor{::open(path.c_str(), folderFlags)};
    if (!descriptor.valid()) {
        throwErrno(errno, "cannot open " + path.string());
    }
    return DirectoryDescriptor{std::move(descriptor)};
}

std::optional<struct stat> DirectoryDescriptor::status(const std::string& name) const {
    struct stat status {};
    // AT_SYMLINK_NOFOLLOW reports a link as itself, which lets entryKind tell links apart.
    if (::fstatat(get(), component(name).c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        // Only ENOENT counts as missing; ENOTDIR, EACCES and the rest are thrown.
        if (errno == ENOENT) {
            return std::nullopt;
        }
        throwErrno(errno, "cannot inspect " + name);
    }
    return status;
}

EntryKind DirectoryDescriptor::entryKind(const std::string& name) const {
    const auto found = status(name);
    if (!found) {
        return EntryKind::missing;
    }
    if (S_ISREG(found->st_mode)) {
        return EntryKind::regularFile;
    }
    if (S_ISDIR(found->st_mode)) {
        return EntryKind::directory;
    }
    if (S_ISLNK(found->st_mode)) {
        return EntryKind::symbolicLink;
    }
    // Sockets, pipes and device files all land here.
    return EntryKind::other;
}

FileDescriptor DirectoryDescriptor::openFile(const std::string& name, int flags, mode_t mode) const {
    // O_NOFOLLOW and O_CLOEXEC are added whatever the caller passes.
    FileDescriptor file{::openat(get(), component(name).c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode)};
    if (!file.valid()) {
        throwErrno(errno, "cannot open " + name);
    }
    return file;
}

DirectoryDescriptor DirectoryDescriptor::openFolder(const std::string& name) const {
    FileDescriptor folder{::openat(get(), component(name).c_str(), folderFlags)};
    if (!folder.valid()) {
        throwErrno(errno, "cannot open " + name);
    }
    return DirectoryDescriptor{std::move(folder)};
}

// With umask 022 and mode 0775, mkdirat yields 0755; applyAttributes then sets it back to 0775.
void DirectoryDescriptor::makeFolder(const std::string& name, mode_t mode) const {
    if (::mkdirat(get(), component(name).c_str(), mode) != 0) {
        throwErrno(errno, "cannot make " + name);
    }
    // mkdirat is filtered by the umask; the folder must carry exactly these bits.
    applyAttributes(openFolder(name).get(), mode, std::nullopt);
}

void DirectoryDescriptor::renameNoReplace(const std::string& from, const std::string& to) const {
    if (::renameat2(get(), component(from).c_str(), get(), component(to).c_str(), RENAME_NOREPLACE) == 0) {
        return;
    }
    // Only EINVAL or ENOSYS, meaning the flag is not supported, falls back to link and unlink; any
    // other error, EEXIST included, is thrown.
    if (errno != EINVAL && errno != ENOSYS) {
        throwErrno(errno, "cannot rename " + from);
    }
    // File systems without the flag: a hard link fails on an existing target just the same.
    if (::linkat(get(), from.c_str(), get(), to.c_str(), 0) != 0) {
        throwErrno(errno, "cannot rename " + from);
    }
    if (::unlinkat(get(), from.c_str(), 0) != 0) {
        // errno is saved first because the clean-up unlink below may overwrite it.
        const int error = errno;
        ::unlinkat(get(), to.c_str(), 0);
        throwErrno(error, "cannot rename " + from);
    }
}

void DirectoryDescriptor::rename(const std::string& from, const std::string& to) const {
    if (::renameat(get(), component(from).c_str(), get(), component(to).c_str()) != 0) {
        throwErrno(errno, "cannot rename " + from);
    }
}

void DirectoryDescriptor::removeFile(const std::string& name) const {
    // Without AT_REMOVEDIR a folder is not removed here.
    if (::unlinkat(get(), component(name).c_str(), 0) != 0) {
        throwErrno(errno, "cannot remove " + name);
    }
}

void DirectoryDescriptor::removeFolder(const std::string& name) const {
    // Fails with ENOTEMPTY when the folder still has entries.
    if (::unlinkat(get(), component(name).c_str(), AT_REMOVEDIR) != 0) {
        throwErrno(errno, "cannot remove " + name);
    }
}

void DirectoryDescriptor::sync() const {
    if (::fsync(get()) != 0) {
        throwErrno(errno, "cannot flush a folder");
    }
}

} // namespace orvella::posix
