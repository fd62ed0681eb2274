// POSIX file operations behind the logger and the diagnostics archive.
#include <Platform/Posix/SystemError.hpp>
#include <ThermalLogging/Support/PosixFiles.hpp>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace orvella::posixfiles {

namespace fs = std::filesystem;
using posix::throwErrno;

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
    std::vector<char> buffer(4096);
    while (true) {
        struct group entry {};
        struct group* found = nullptr;
        const int error = ::getgrnam_r(name.c_str(), &entry, buffer.data(), buffer.size(), &found);
        if (error == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (error != 0) {
            throwErrno(error, "cannot look up group " + name);
        }
        if (found == nullptr) {
            throwErrno(ENOENT, "no group named " + name);
        }
        return entry.gr_gid;
    }
}

void applyAttributes(const std::string& path, mode_t permissions, std::optional<gid_t> group) {
    // Without following a link: the owner is root for the helper, and a link swapped in after the type
    // check must not hand it someone else's file.
    if (::fchmodat(AT_FDCWD, path.c_str(), permissions, AT_SYMLINK_NOFOLLOW) != 0) {
        throwErrno(errno, "cannot set permissions of " + path);
    }
    if (group &&
        ::fchownat(AT_FDCWD, path.c_str(), static_cast<uid_t>(-1), *group, AT_SYMLINK_NOFOLLOW) != 0) {
        throwErrno(errno, "cannot set group of " + path);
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

} // namespace orvella::posixfiles
