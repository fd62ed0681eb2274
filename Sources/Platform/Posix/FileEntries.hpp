// Small file operations on paths that never follow a final symbolic link: what an entry is, its
// attributes, folders made with exact modes, renames that never replace.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <system_error>

namespace orvella::posix {

// What lies at a path, seen without following a final symbolic link.
enum class EntryKind { missing, regularFile, directory, symbolicLink, other };

// Throws std::system_error for any failure other than a missing entry.
EntryKind entryKind(const std::string& path);

// Looks up a group by name; throws std::system_error (ENOENT when the group does not exist).
gid_t groupIdentifier(const std::string& name);

// Sets the permissions (and the group when one is given) on an open descriptor.
void applyAttributes(int descriptor, mode_t permissions, std::optional<gid_t> group);

// Sets the permissions (and the group) of a regular file or a folder itself, never through a link
// (ELOOP) and never on anything else (EINVAL). Works on the opened entry, so it needs no /proc (unless
// the caller may not open the entry at all: root always may).
void applyAttributes(const std::string& path, mode_t permissions, std::optional<gid_t> group);

// Creates the folder and every missing parent; each folder made here gets exactly the permissions
// (and the group). An existing folder is left as it is.
void createDirectories(const std::filesystem::path& directory, mode_t permissions,
                       std::optional<gid_t> group);

// Renames without ever replacing: fails with EEXIST when the target exists.
void renameNoReplace(const std::string& from, const std::string& to);

} // namespace orvella::posix
