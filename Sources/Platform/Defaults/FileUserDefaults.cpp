// Defaults suites as binary property lists on disk.
#include <Platform/Defaults/FileUserDefaults.hpp>
#include <Platform/Paths/Paths.hpp>
#include <Platform/Posix/FileDescriptor.hpp>
#include <Platform/Posix/FileWriting.hpp>
#include <Platform/Posix/PrivateFolder.hpp>
#include <Platform/PropertyList/BinaryPropertyList.hpp>
#include <Platform/PropertyList/XMLPropertyList.hpp>
#include <cerrno>
#include <cstdio>
#include <ctime>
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

// A free name beside the file, "<name>.unreadable-<UTC time>" with a counter after it when that is taken,
// to which the file is renamed without replacing anything there.
std::optional<std::filesystem::path> moveAside(const std::filesystem::path& file, std::error_code& failure) {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    char stamp[32] = "unknown-time";
    if (::gmtime_r(&now, &utc) != nullptr) {
        std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
    }
    const std::string base = file.string() + ".unreadable-" + stamp;
    for (int attempt = 1; attempt <= 100; ++attempt) {
        const std::string candidate = attempt == 1 ? base : base + "-" + std::to_string(attempt);
        if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, candidate.c_str(), RENAME_NOREPLACE) == 0) {
            return candidate;
        }
        if (errno == EEXIST) {
            continue;
        }
        if (errno == EINVAL || errno == ENOSYS) {
            // A file system without the no-replace flag: both suite locks are held, so a name seen free
            // stays free.
            struct stat existing {};
            if (::lstat(candidate.c_str(), &existing) == 0) {
                continue;
            }
            if (errno == ENOENT && ::rename(file.c_str(), candidate.c_str()) == 0) {
                return candidate;
            }
        }
        failure = std::error_code(errno, std::generic_category());
        return std::nullopt;
    }
    failure = std::make_error_code(std::errc::file_exists);
    return std::nullopt;
}

// The kept file may hold anything the suite held; only its owner reads it, whatever mode it had.
void onlyOwnerMayRead(const std::filesystem::path& file) {
    const posix::FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() >= 0) {
        ::fchmod(fd.get(), 0600);
    } else {
        ::fchmodat(AT_FDCWD, file.c_str(), 0600, AT_SYMLINK_NOFOLLOW);
    }
}

} // namespace

FileUserDefaults::FileUserDefaults(const std::string& suiteName, UnreadableDefaultsFileHandler onUnreadable)
    : FileUserDefaults(suiteName, paths::defaultsDirectory(), std::move(onUnreadable)) {}

FileUserDefaults::FileUserDefaults(const std::string& suiteName, std::filesystem::path directory,
                                   UnreadableDefaultsFileHandler onUnreadable)
    : directory_(std::move(directory)), onUnreadable_(std::move(onUnreadable)) {
    if (suiteName.empty() || suiteName == "." || suiteName == ".." ||
        suiteName.find_first_of(std::string_view("/\0", 2)) != std::string::npos) {
        throw std::invalid_argument("invalid defaults suite name");
    }
    path_ = directory_ / (suiteName + ".plist");
}

std::shared_ptr<FileUserDefaults> FileUserDefaults::openingSuite(const std::string& suiteName,
                                                                 const std::string& fallbackSuiteName,
                                                                 UnreadableDefaultsFileHandler onUnreadable) {
    try {
        return std::make_shared<FileUserDefaults>(suiteName, onUnreadable);
    } catch (const std::invalid_argument&) {
        return std::make_shared<FileUserDefaults>(fallbackSuiteName, std::move(onUnreadable));
    }
}

FileUserDefaults::Contents FileUserDefaults::load() const {
    const posix::FileDescriptor fd(::open(path_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0) {
        // No file yet, or a link in its place (which a write refuses); anything else is a file we cannot
        // open.
        if (errno == ENOENT || errno == ELOOP) {
            return {};
        }
        return {.unreadable = "read_failed"};
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        return {.unreadable = "read_failed"};
    }
    if (!S_ISREG(info.st_mode)) {
        return {}; // not a suite file at all; a write refuses to replace it
    }
    if (info.st_size > maximumFileSize) {
        return {.unreadable = "too_large"};
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(info.st_size));
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t count = ::read(fd.get(), bytes.data() + filled, bytes.size() - filled);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            return {.unreadable = "read_failed"};
        }
        if (count == 0) {
            break;
        }
        filled += static_cast<std::size_t>(count);
    }
    bytes.resize(filled);
    if (bytes.empty()) {
        return {}; // an empty file holds no key worth keeping
    }
    try {
        PropertyListValue document = readPropertyList(bytes);
        if (document.kind() != PropertyListValue::Kind::dictionary) {
            return {.unreadable = "not_a_dictionary"};
        }
        return {.entries = std::move(document.dictionary())};
    } catch (const PropertyListError&) {
        return {.unreadable = "malformed"};
    }
}

bool FileUserDefaults::keepAside(const std::string& reason) {
    UnreadableDefaultsFile report{.file = path_, .reason = reason};
    std::error_code failure;
    struct stat info {};
    if (::lstat(path_.c_str(), &info) != 0) {
        failure = std::error_code(errno, std::generic_category());
    } else if (!S_ISREG(info.st_mode)) {
        failure = std::make_error_code(std::errc::invalid_argument); // only a file is ever moved
    } else if (const auto kept = moveAside(path_, failure)) {
        report.keptAs = *kept;
        onlyOwnerMayRead(*kept);
    }
    if (report.keptAs) {
        reportedStuckFile_ = false;
    } else {
        report.error = failure.value();
        if (reportedStuckFile_) {
            return false;
        }
        reportedStuckFile_ = true;
    }
    if (onUnreadable_) {
        try {
            onUnreadable_(report);
        } catch (...) {
            // A failing report must not decide whether the suite is written.
        }
    }
    return report.keptAs.has_value();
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
    for (auto& [name, stored] : load().entries) {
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
    Contents contents = load();
    if (contents.unreadable && !keepAside(*contents.unreadable)) {
        return false;
    }
    PropertyListValue::Dictionary& entries = contents.entries;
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
    // An unreadable file holds no key this object can remove, so it is left as it is.
    PropertyListValue::Dictionary entries = load().entries;
    const auto removed = std::erase_if(entries, [&](const auto& entry) { return entry.first == key; });
    if (removed == 0) {
        return true;
    }
    return store(entries);
}

} // namespace orvella
