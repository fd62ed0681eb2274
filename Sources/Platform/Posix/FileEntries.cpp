// File operations on paths that never follow a final symbolic link.
#include <Platform/Posix/Accounts.hpp>
#include <Platform/Posix/FileDescriptor.hpp>
#include <Platform/Posix/FileEntries.hpp>
#include <Platform/Posix/SystemError.hpp>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvella::posix {

namespace fs = std::filesystem;

EntryKind entryKind(const std::string& path) {
    struct stat status {};
    if (::fstatat(AT_FDCWD, path.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) {
            return EntryKind::missing;
        }
        throwErrno(errno, "cannot inspect " + path);
    }
    if (S_ISREG(status.st_mode)) {
        return EntryKind::regularFile;
    }
    if (S_ISDIR(status.st_mode)) {
        return EntryKind::directory;
    }
    if (S_ISLNK(status.st_mode)) {
        return EntryKind::symbolicLink;
    }
    return EntryKind::other;
}

gid_t groupIdentifier(const std::string& name) {
    const auto group = groupNamed(name);
    if (!group) {
        throwErrno(ENOENT, "no group named " + name);
    }
    return group->groupID;
}

void applyAttributes(int descriptor, mode_t permissions, std::optional<gid_t> group) {
    if (::fchmod(descriptor, permissions) != 0) {
        throwErrno(errno, "cannot set permissions");
    }
    if (group && ::fchown(descriptor, static_cast<uid_t>(-1), *group) != 0) {
        throwErrno(errno, "cannot set group");
    }
}

namespace {

// Opens a regular file or a folder itself for an attribute change; invalid when its owner took away
// the bits that opening needs (EACCES).
FileDescriptor openForAttributes(const std::string& path) {
    constexpr int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    FileDescriptor entry{::open(path.c_str(), O_RDONLY | flags)};
    if (!entry.valid() && errno == EACCES) {
        entry.reset(::open(path.c_str(), O_WRONLY | flags));
        if (!entry.valid() && errno == EISDIR) {
            errno = EACCES;
        }
    }
    return entry;
}

} // namespace

void applyAttributes(const std::string& path, mode_t permissions, std::optional<gid_t> group) {
    // The type is checked before opening, so that no device or FIFO is ever opened, and again on the
    // descriptor, so that nothing swapped in between is changed. O_NOFOLLOW: the owner is root for the
    // helper, and a link must not hand it someone else's file.
    const auto kind = entryKind(path);
    if (kind == EntryKind::symbolicLink) {
        throwErrno(ELOOP, "cannot set attributes of " + path);
    }
    if (kind != EntryKind::regularFile && kind != EntryKind::directory) {
        throwErrno(kind == EntryKind::missing ? ENOENT : EINVAL, "cannot set attributes of " + path);
    }
    const FileDescriptor entry = openForAttributes(path);
    if (!entry.valid()) {
        if (errno != EACCES) {
            throwErrno(errno, "cannot set attributes of " + path);
        }
        // Only an owner without read and write bits of its own gets here; root never does. The call
        // below works through /proc, which a confined service may lack, so it is the last resort.
        if (::fchmodat(AT_FDCWD, path.c_str(), permissions, AT_SYMLINK_NOFOLLOW) != 0 ||
            (group &&
             ::fchownat(AT_FDCWD, path.c_str(), static_cast<uid_t>(-1), *group, AT_SYMLINK_NOFOLLOW) != 0)) {
            throwErrno(errno, "cannot set attributes of " + path);
        }
        return;
    }
    struct stat status {};
    if (::fstat(entry.get(), &status) != 0) {
        throwErrno(errno, "cannot set attributes of " + path);
    }
    if (!S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode)) {
        throwErrno(EINVAL, "cannot set attributes of " + path);
    }
    try {
        applyAttributes(entry.get(), permissions, group);
    } catch (const std::system_error& error) {
        throwErrno(error.code().value(), "cannot set attributes of " + path);
    }
}

void createDirectories(const fs::path& directory, mode_t permissions, std::optional<gid_t> group) {
    fs::path current;
    for (const auto& part : directory) {
        current /= part;
        if (::mkdir(current.c_str(), permissions) == 0) {
            // mkdir is filtered by the umask; the folder must carry exactly these bits.
            applyAttributes(current.string(), permissions, group);
        } else if (errno != EEXIST) {
            throwErrno(errno, "cannot create " + current.string());
        }
    }
}

void renameNoReplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        throwErrno(errno, "cannot rename " + from);
    }
    // File systems without the flag: a hard link fails on an existing target just the same.
    if (::link(from.c_str(), to.c_str()) != 0) {
        throwErrno(errno, "cannot rename " + from);
    }
    if (::unlink(from.c_str()) != 0) {
        const int error = errno;
        ::unlink(to.c_str());
        throwErrno(error, "cannot rename " + from);
    }
}

} // namespace orvella::posix
