// Small POSIX file operations shared by the rotating logger and the diagnostics archive. Every check
// looks at the last path component without following a symbolic link.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <system_error>

namespace orvella::posixfiles {

// What lies at a path, seen without following a final symbolic link.
enum class EntryKind { missing, regularFile, directory, symbolicLink, other };

// Throws std::system_error for any failure other than a missing entry.
EntryKind entryKind(const std::string& path);

// Looks up a group by name; throws std::system_error (ENOENT when the group does not exist).
gid_t groupIdentifier(const std::string& name);

// Sets the permissions (and the group when one is given) on the entry itself, never through a link.
void applyAttributes(const std::string& path, mode_t permissions, std::optional<gid_t> group);

// Creates the folder and every missing parent; each folder made here gets exactly the permissions
// (and the group). An existing folder is left as it is.
void createDirectories(const std::filesystem::path& directory, mode_t permissions,
                       std::optional<gid_t> group);

// Renames without ever replacing: fails with EEXIST when the target exists.
void renameNoReplace(const std::string& from, const std::string& to);

// Writes through a temporary file in the same folder that is then moved into place.
void writeAtomically(const std::filesystem::path& path, const std::string& bytes);

// Closes a descriptor exactly once.
class FileDescriptor {
public:
    explicit FileDescriptor(int descriptor = -1) noexcept : descriptor_(descriptor) {}
    ~FileDescriptor();
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    FileDescriptor(FileDescriptor&& other) noexcept : descriptor_(other.descriptor_) {
        other.descriptor_ = -1;
    }
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;

    int get() const noexcept { return descriptor_; }
    bool isOpen() const noexcept { return descriptor_ >= 0; }
    // Gives up ownership without closing.
    int release() noexcept {
        const int descriptor = descriptor_;
        descriptor_ = -1;
        return descriptor;
    }

private:
    int descriptor_;
};

// Writes every byte, retrying after interruptions and short writes.
void writeAll(int descriptor, const char* bytes, std::size_t count);

[[noreturn]] void throwErrno(int error, const std::string& what);

} // namespace orvella::posixfiles
