// The limit on the path of a Unix socket, and how a path past it is reported.
#include <Platform/Posix/UnixSocketPath.hpp>

namespace orvella::posix {

std::optional<std::string> socketPathTooLong(const std::filesystem::path& path) {
    const auto length = path.native().size();
    if (length <= longestUnixSocketPath) {
        return std::nullopt;
    }
    return "socket path too long (" + std::to_string(length) + " bytes, at most " +
           std::to_string(longestUnixSocketPath) + "): " + path.native();
}

} // namespace orvella::posix
