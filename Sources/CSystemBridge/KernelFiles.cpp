// Plain descriptor reads: the kernel fills a /proc file in one read when the buffer is large enough.
#include <CSystemBridge/KernelFiles.hpp>
#include <Platform/Paths/Paths.hpp>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace orvella::bridge {

// Reads until the buffer is full or the file ends, retrying reads interrupted by signals. A file
// larger than capacity yields exactly capacity bytes with no sign that it was cut. On a read
// error, errno is kept across the close.
ssize_t readFileAt(int directory, const char* path, char* buffer, std::size_t capacity) {
    const int fd = ::openat(directory, path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return -1;
    }
    std::size_t total = 0;
    while (total < capacity) {
        const auto got = ::read(fd, buffer + total, capacity - total);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            const int saved = errno;
            ::close(fd);
            errno = saved;
            return -1;
        }
        if (got == 0) {
            break;
        }
        total += static_cast<std::size_t>(got);
    }
    ::close(fd);
    return static_cast<ssize_t>(total);
}

std::optional<std::string> readTextFile(const std::filesystem::path& path, std::size_t limit) {
    // Starts at 4096 bytes and doubles each time the buffer fills. It gives up only when a full
    // buffer is already larger than limit, so with the default 1 MiB limit a file just over 1 MiB
    // is read into 2 MiB and then rejected below.
    std::string text(4096, '\0');
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return std::nullopt;
    }
    std::size_t total = 0;
    while (true) {
        if (total == text.size()) {
            if (text.size() > limit) {
                ::close(fd);
                return std::nullopt;
            }
            text.resize(text.size() * 2);
        }
        const auto got = ::read(fd, text.data() + total, text.size() - total);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0) {
            break;
        }
        total += static_cast<std::size_t>(got);
    }
    ::close(fd);
    // Catches files between limit and the last buffer size, which the growth check lets through.
    if (total > limit) {
        return std::nullopt;
    }
    text.resize(total);
    return text;
}

// Uses readTextFile's default limit of 1 MiB.
std::optional<std::string> readProcFile(const char* name) {
    return readTextFile(paths::procDirectory() / name);
}

} // namespace orvella::bridge
