// A fresh folder per test, removed afterwards, with small helpers for real files in it.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <sys/stat.h>

namespace orvella::test {

class TemporaryFolder {
public:
    // Private to this user by default; 0755 lets a child that runs as another user reach what the test
    // puts there (the build folder may lie in a home folder that user cannot enter).
    explicit TemporaryFolder(mode_t mode = 0700) {
        std::string pattern = (std::filesystem::temp_directory_path() / "orvella-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot make a temporary folder");
        }
        path_ = pattern;
        if (::chmod(path_.c_str(), mode) != 0) {
            std::error_code ignored;
            std::filesystem::remove_all(path_, ignored);
            throw std::runtime_error("cannot set the mode of a temporary folder");
        }
    }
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
