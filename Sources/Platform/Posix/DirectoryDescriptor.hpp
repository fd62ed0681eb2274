// An opened folder, and operations on the entries directly inside it: once the folder is open, a
// link or rename along its path can no longer redirect them.
#pragma once

#include <Platform/Posix/FileDescriptor.hpp>
#include <Platform/Posix/FileEntries.hpp>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

namespace orvella::posix {

// Every `name` is one path component inside the folder: an empty name, "." or "..", or one containing
// '/' is refused with EINVAL. Failures throw std::system_error with the errno of the failed call.
class DirectoryDescriptor {
public:
    // Opens the folder itself; a link in its place fails (ENOTDIR or ELOOP).
    static DirectoryDescriptor open(const std::filesystem::path& path);
    explicit DirectoryDescriptor(FileDescriptor descriptor) noexcept : descriptor_(std::move(descriptor)) {}

    int get() const noexcept { return descriptor_.get(); }

    // The entry's status without following a link; none when it is missing.
    std::optional<struct stat> status(const std::string& name) const;
    EntryKind entryKind(const std::string& name) const;

    // openat with O_NOFOLLOW and O_CLOEXEC added to `flags`; `mode` applies with O_CREAT. A link at the
    // name fails with ELOOP.
    FileDescriptor openFile(const std::string& name, int flags, mode_t mode = 0) const;
    // A folder inside this one, opened without following a link.
    DirectoryDescriptor openFolder(const std::string& name) const;
    // Makes a folder inside this one with exactly `mode` (the umask does not apply); EEXIST when the
    // name is taken.
    void makeFolder(const std::string& name, mode_t mode) const;

    // Renames inside this folder without ever replacing: EEXIST when the target exists.
    void renameNoReplace(const std::string& from, const std::string& to) const;
    // Renames inside this folder, replacing the target.
    void rename(const std::string& from, const std::string& to) const;
    // Removes a file (or a link itself); ENOENT when it is missing.
    void removeFile(const std::string& name) const;
    // Removes an empty folder.
    void removeFolder(const std::string& name) const;

    // Flushes the folder itself, so that entries made, renamed or removed in it survive a crash.
    void sync() const;

private:
    FileDescriptor descriptor_;
};

} // namespace orvella::posix
