// The limit on the path of a Unix socket, and how a path past it is reported.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/un.h>

namespace orvella::posix {

// The most bytes of a path a socket address holds: sun_path less its terminating NUL.
inline constexpr std::size_t longestUnixSocketPath = sizeof(sockaddr_un::sun_path) - 1;

// None when a socket address holds the path; otherwise why no socket can be bound or reached there, with
// the path and the limit: "socket path too long (130 bytes, at most 107): /run/...".
std::optional<std::string> socketPathTooLong(const std::filesystem::path& path);

} // namespace orvella::posix
