// Folders that guard what is put in them: made with an exact mode and trusted only while their owner
// and mode still say that nobody else can have put anything there.
#pragma once

#include <filesystem>
#include <sys/stat.h>
#include <sys/types.h>

namespace orvella::posix {

// A real folder (not a link to one) owned by `owner` that has no read, write or search bit outside
// `mode` (so for 0700 nobody else may enter it; for 0755 nobody else may write to it).
bool folderIsTrusted(const struct stat& status, mode_t mode, uid_t owner);
// The same for the entry at a path, seen without following a final link; false when it is missing.
bool folderIsTrusted(const std::filesystem::path& path, mode_t mode, uid_t owner);

// Makes the folder when it is missing, with exactly `mode` whatever the umask; then the folder, made
// now or found, must be trusted (folderIsTrusted) or std::system_error is thrown (EPERM; ENOTDIR when
// something else than a folder is there). Parents are not made.
void makePrivateFolder(const std::filesystem::path& path, mode_t mode, uid_t owner);

} // namespace orvella::posix
