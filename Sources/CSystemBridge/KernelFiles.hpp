// Reads of the kernel's small text files, relative to the movable /proc and /sys roots.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>

namespace orvella::bridge {

// Reads up to `capacity` bytes of the file at `path` below the folder `directory` (O_NOFOLLOW is not
// used: /proc's own entries are links). The count read, or -1 with errno set.
ssize_t readFileAt(int directory, const char* path, char* buffer, std::size_t capacity);

// A whole text file of at most `limit` bytes; none when it cannot be read or is larger.
std::optional<std::string> readTextFile(const std::filesystem::path& path, std::size_t limit = 1 << 20);

// The /proc file of that name ("stat", "meminfo", ...) below the configured root.
std::optional<std::string> readProcFile(const char* name);

} // namespace orvella::bridge
