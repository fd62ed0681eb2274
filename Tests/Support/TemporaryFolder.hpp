// A fresh folder per test, removed afterwards, with small helpers for real files in it.
#pragma once

#include <Platform/Posix/UnixSocketPath.hpp>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace orvella::test {

// What the deepest socket path of the tests takes below the folder their folders are made in, with room
// to spare: "/orvella-e2e-XXXXXX/installed/run/orvella/tech.larkspan.orvella.agent.sock" is 74 bytes.
inline constexpr std::size_t socketPathBelowTemporaryBase = 80;

// True when other users may pass through the folder, a real path, and every folder above it (o+x on each):
// a child a test runs as another user (nobody) reaches what is made below it.
inline bool searchableByOthers(const std::filesystem::path& realFolder) {
    std::filesystem::path walked;
    for (const auto& part : realFolder) {
        walked /= part;
        struct stat status {};
        if (::stat(walked.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) ||
            (status.st_mode & S_IXOTH) == 0) {
            return false;
        }
    }
    return true;
}

// Where the tests make their folders: the real path of the temporary folder (TMPDIR), unless the socket
// paths below it would not fit in a socket address (the long TMPDIR of some build machines), or, as root,
// other users cannot pass through it (a TMPDIR from mktemp -d, or in a closed home folder); then /tmp.
// Only tests run as root start children as another user, who takes the real path: a link on the way may
// lie in a folder closed to them.
inline std::filesystem::path temporaryBase() {
    const auto given = std::filesystem::temp_directory_path();
    std::error_code error;
    const auto base = std::filesystem::canonical(given, error);
    if (!error && base.native().size() + socketPathBelowTemporaryBase <= posix::longestUnixSocketPath &&
        (::geteuid() != 0 || searchableByOthers(base))) {
        return base;
    }
    const std::filesystem::path fallback = "/tmp";
    if (!std::filesystem::is_directory(fallback, error) || ::access(fallback.c_str(), W_OK | X_OK) != 0) {
        throw std::runtime_error("the temporary folder " + given.string() +
                                 " is too long for the socket paths the tests make below it (at most " +
                                 std::to_string(posix::longestUnixSocketPath) +
                                 " bytes) or, as root, closed to other users, and /tmp cannot be used "
                                 "instead: set TMPDIR to a shorter folder that others can pass through");
    }
    return fallback;
}

// A fresh folder below temporaryBase() whose name starts with the prefix, with that mode; the caller
// removes it.
inline std::filesystem::path makeTemporaryFolder(const std::string& prefix, mode_t mode) {
    const auto base = temporaryBase();
    std::string pattern = (base / (prefix + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a temporary folder in " + base.string());
    }
    if (::chmod(pattern.c_str(), mode) != 0) {
        std::error_code ignored;
        std::filesystem::remove_all(pattern, ignored);
        throw std::runtime_error("cannot set the mode of the temporary folder " + pattern);
    }
    return pattern;
}

class TemporaryFolder {
public:
    // Private to this user by default; 0755 lets a child that runs as another user reach what the test
    // puts there (the build folder may lie in a home folder that user cannot enter).
    explicit TemporaryFolder(mode_t mode = 0700) : path_(makeTemporaryFolder("orvella-test", mode)) {}
    ~TemporaryFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out{path, std::ios::binary | std::ios::trunc};
    out << bytes;
}

inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in{path, std::ios::binary};
    return std::string{std::istreambuf_iterator<char>{in}, std::istreambuf_iterator<char>{}};
}

inline unsigned permissionsOf(const std::filesystem::path& path) {
    struct stat status {};
    ::lstat(path.c_str(), &status);
    return status.st_mode & 07777;
}

inline gid_t groupOf(const std::filesystem::path& path) {
    struct stat status {};
    ::lstat(path.c_str(), &status);
    return status.st_gid;
}

} // namespace orvella::test
