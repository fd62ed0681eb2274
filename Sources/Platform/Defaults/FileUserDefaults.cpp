// Defaults suites as binary property lists on disk.
#include <Platform/Defaults/FileUserDefaults.hpp>
#include <Platform/Paths/Paths.hpp>
#include <Platform/Posix/FileDescriptor.hpp>
#include <Platform/Posix/FileWriting.hpp>
#include <Platform/Posix/PrivateFolder.hpp>
#include <Platform/PropertyList/BinaryPropertyList.hpp>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace orvella {
namespace {

// Defaults are small; a larger file is not ours and is not read into memory.
constexpr off_t maximumFileSize = 16 * 1024 * 1024;

// The folder exists as a real directory of this user (made 0700 when missing, with its parents). One
// the user made readable by others is still used, since every suite file is 0600 itself; one that
// others may write to or that belongs to someone else is not.
bool prepareDirectory(const std::filesystem::path& directory) {
    std::error_code error;
    std::filesystem::create_directories(directory.parent_path(), error);
    try {
        posix::makePrivateFolder(directory, 0700, ::geteuid());
    } catch (const std::system_error&) {
        return posix::folderIsTrusted(directory, 0755, ::geteuid());
    }
    return true;
}

// Serialises read-modify-write cycles of every suite object in this process; other processes are held
// off by a lock on the folder.
std::mutex& suitesMutex() {
    static std::mutex mutex;
    return mutex;
}

class FolderLock {
public:
    explicit FolderLock(const std::filesystem::path& directory)
        : fd_(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (fd_.get() >= 0) {
            while (::flock(fd_.get(), LOCK_EX) != 0 && errno == EINTR) {
            }
        }
    }

private:
    posix::FileDescriptor fd_; // closing it releases the lock
};

} // namespace

FileUserDefaults::FileUserDefaults(const std::string& suiteName)
    : FileUserDefaults(suiteName, paths::defaultsDirectory()) {}

FileUserDefaults::FileUserDefaults(const std::string& suiteName, std::filesystem::path directory)
    : directory_(std::move(directory)) {
    if (suiteName.empty() || suiteName == "." || suiteName == ".." ||
        suiteName.find_first_of(std::string_view("/\0", 2)) != std::string::npos) {
        throw std::invalid_argument("invalid defaults suite name");
    }
    path_ = directory_ / (suiteName + ".plist");
}

PropertyListValue::Dictionary FileUserDefaults::load() const {
    const posix::FileDescriptor fd(::open(path_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0) {
        return {};
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > maximumFileSize) {
        return {};
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(info.st_size));
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t count = ::read(fd.get(), bytes.data() + filled, bytes.size() - filled);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            break;
        }
        filled += static_cast<std::size_t>(count);
    }
    bytes.resize(filled);
    try {
        PropertyListValue document = readBinaryPropertyList(bytes);
        if (document.kind() == PropertyListValue::Kind::dictionary) {
            return std::move(document.dictionary());
        }
    } catch (const PropertyListError&) {
        // A damaged suite reads as empty; it is kept as it is until the next change replaces it.
    }
    return {};
}

bool FileUserDefaults::store(const PropertyListValue::Dictionary& entries) const {
    if (!prepareDirectory(directory_)) {
        return false;
    }
    std::vector<std::uint8_t> bytes;
    try {
        bytes = writeBinaryPropertyList(PropertyListValue(entries));
    } catch (const PropertyListError&) {
        return false;
    }
    try {
        // A link or anything else in our place is left alone.
        posix::writeAtomically(path_,
                               std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                               {.permissions = 0600, .durable = true, .refuseNonRegularFile = true});
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

std::optional<PropertyListValue> FileUserDefaults::value(std::string_view key) const {
    for (auto& [name, stored] : load()) {
        if (name == key) {
            return std::move(stored);
        }
    }
    return std::nullopt;
}

bool FileUserDefaults::setValue(std::string_view key, PropertyListValue value) {
    if (value.isNull()) {
        return false;
    }
    const std::lock_guard lock(suitesMutex());
    if (!prepareDirectory(directory_)) {
        return false;
    }
    const FolderLock folderLock(directory_);
    PropertyListValue::Dictionary entries = load();
    bool replaced = false;
    for (auto& [name, stored] : entries) {
        if (name == key) {
            stored = std::move(value);
            replaced = true;
            break;
        }
    }
    if (!replaced) {
        entries.emplace_back(std::string(key), std::move(value));
    }
    return store(entries);
}

bool FileUserDefaults::removeValue(std::string_view key) {
    const std::lock_guard lock(suitesMutex());
    const FolderLock folderLock(directory_);
    PropertyListValue::Dictionary entries = load();
    const auto removed = std::erase_if(entries, [&](const auto& entry) { return entry.first == key; });
    if (removed == 0) {
        return true;
    }
    return store(entries);
}

} // namespace orvella
