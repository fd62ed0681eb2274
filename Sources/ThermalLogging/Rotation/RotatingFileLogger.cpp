// Appending, rotating and permission upkeep of one program's log file.
#include <Platform/Posix/FileDescriptor.hpp>
#include <Platform/Posix/FileEntries.hpp>
#include <Platform/Posix/FileWriting.hpp>
#include <Platform/Posix/SystemError.hpp>
#include <ThermalLogging/Model/ThermalLogRecord.hpp>
#include <ThermalLogging/Rotation/RotatingFileLogger.hpp>
#include <ThermalLogging/Support/LogSanitizer.hpp>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvella {

namespace fs = std::filesystem;
using posix::EntryKind;
using posix::throwErrno;

RotatingFileLogger::RotatingFileLogger(RotatingFileLogConfiguration configuration,
                                       std::shared_ptr<const WallClock> clock, std::int32_t processIdentifier)
    : configuration_(std::move(configuration)), clock_(std::move(clock)),
      processIdentifier_(processIdentifier) {
    // The group name is resolved once, here, so each later attribute change reuses the identifier.
    // Any exception from the lookup, or from prepareDirectory below, leaves the constructor and no
    // logger exists.
    if (configuration_.groupOwnerAccountName()) {
        group_ = posix::groupIdentifier(*configuration_.groupOwnerAccountName());
    }
    currentPath_ = currentFileURL().string();
    // For a folder holding "helper.log" with archiveCount 5, this yields ".../helper.log.1"
    // through ".../helper.log.5", newest first.
    for (std::int64_t index = 1; index <= configuration_.archiveCount(); ++index) {
        archivePaths_.push_back(currentPath_ + "." + std::to_string(index));
    }
    // Runs last because it needs group_ and every path built above.
    prepareDirectory();
}

RotatingFileLogger::RotatingFileLogger(RotatingFileLogConfiguration configuration)
    : RotatingFileLogger(std::move(configuration), SystemWallClock::shared(),
                         static_cast<std::int32_t>(::getpid())) {}

fs::path RotatingFileLogger::currentFileURL() const {
    return configuration_.directoryURL() / configuration_.fileName();
}

std::optional<fs::path> RotatingFileLogger::archiveURL(std::int64_t index) const {
    if (index < 1 || index > configuration_.archiveCount()) {
        return std::nullopt;
    }
    // Index 1 maps to archivePaths_[0]. With archiveCount 5, an index of 0 or 6 gives nullopt.
    return fs::path{archivePaths_[static_cast<std::size_t>(index - 1)]};
}

void RotatingFileLogger::prepareDirectory() {
    const auto directoryPermissions = static_cast<mode_t>(configuration_.directoryPermissions());
    const auto& directory = configuration_.directoryURL();
    posix::createDirectories(directory, directoryPermissions, group_);
    // Checked without following a link, so anything but a real directory at the path, a symbolic
    // link included, stops the constructor with ENOTDIR.
    if (posix::entryKind(directory.string()) != EntryKind::directory) {
        throwErrno(ENOTDIR, directory.string() + " is not a real directory");
    }
    // Applied even to a folder that already existed, so its permissions and group return to the
    // configured ones at every start.
    posix::applyAttributes(directory.string(), directoryPermissions, group_);

    const auto filePermissions = static_cast<mode_t>(configuration_.filePermissions());
    std::vector<std::string> files{currentPath_};
    files.insert(files.end(), archivePaths_.begin(), archivePaths_.end());
    for (const auto& file : files) {
        // A missing file is skipped. Any present one that is not a regular file throws, and no
        // logger is made.
        if (posix::entryKind(file) == EntryKind::missing) {
            continue;
        }
        requireRegularFile(file);
        posix::applyAttributes(file, filePermissions, group_);
    }
}

void RotatingFileLogger::requireRegularFile(const std::string& path) const {
    if (posix::entryKind(path) != EntryKind::regularFile) {
        throwErrno(EINVAL, path + " is not a regular file");
    }
}

void RotatingFileLogger::record(ThermalLogLevel level, std::string_view event,
                                const EventMetadata& metadata) noexcept {
    try {
        // One lock covers encoding, rotation and append, so lines from concurrent threads never
        // interleave and a rotation never runs between another event's check and write.
        std::lock_guard guard{lock_};
        ThermalLogRecord entry;
        entry.schema = 1;
        entry.timestamp = clock_->now();
        entry.component = configuration_.component();
        entry.level = level;
        // The sanitiser also repairs ill-formed UTF-8, so the encoder always gets well-formed text.
        entry.event = LogSanitizer::event(event);
        entry.processIdentifier = processIdentifier_;
        entry.metadata = LogSanitizer::metadata(metadata);
        // Encoded before the size check, so the exact byte count of the line is known.
        const std::string line = encodeJSONLine(entry);
        rotateIfNeeded(line.size());
        append(line);
    } catch (...) {
        // The event is lost; the next one starts afresh.
    }
}

void RotatingFileLogger::rotateIfNeeded(std::size_t incomingBytes) {
    const auto limit = static_cast<std::uint64_t>(configuration_.maximumFileBytes());
    // A line longer than the limit cannot fit even in an empty file, so the event is lost. Passing
    // this check also keeps limit - incomingBytes below from underflowing.
    if (incomingBytes > limit) {
        throwErrno(EFBIG, "log line longer than the file limit");
    }
    struct stat status {};
    std::uint64_t size = 0;
    // Looked up by path without following a link, so a file moved, removed or replaced since the
    // descriptor was opened is noticed here.
    if (::fstatat(AT_FDCWD, currentPath_.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
        if (!S_ISREG(status.st_mode)) {
            current_.reset();
            throwErrno(EINVAL, currentPath_ + " is not a regular file");
        }
        // A different device or inode means the open descriptor belongs to a file no longer at the
        // path. Closing it makes append open the path afresh.
        if (status.st_dev != currentDevice_ || status.st_ino != currentInode_) {
            current_.reset(); // replaced since it was opened
        }
        size = static_cast<std::uint64_t>(status.st_size);
    } else if (errno == ENOENT) {
        current_.reset();
    } else {
        throwErrno(errno, "cannot inspect " + currentPath_);
    }
    // Equals size + incomingBytes > limit without overflow. With limit 5242880, a 5242800-byte
    // file and a 100-byte line: 5242800 > 5242780, so it rotates. An empty file never rotates.
    if (size >= 1 && size > limit - incomingBytes) {
        rotate();
        current_.reset(); // now the newest archive
    }
}

void RotatingFileLogger::rotate() {
    // The oldest archive is deleted first, so the next one can move into its slot without
    // replacing anything.
    const auto& oldest = archivePaths_.back();
    if (posix::entryKind(oldest) != EntryKind::missing) {
        requireRegularFile(oldest);
        if (::unlink(oldest.c_str()) != 0) {
            throwErrno(errno, "cannot delete " + oldest);
        }
    }
    // Walks from the oldest slot down: with 5 archives, .4→.5, .3→.4, .2→.3, .1→.2. Each target
    // was emptied by the step before, which a no-replace rename requires.
    for (std::size_t index = archivePaths_.size() - 1; index >= 1; --index) {
        const auto& from = archivePaths_[index - 1];
        if (posix::entryKind(from) == EntryKind::missing) {
            continue;
        }
        requireRegularFile(from);
        posix::renameNoReplace(from, archivePaths_[index]);
    }
    if (posix::entryKind(currentPath_) != EntryKind::missing) {
        requireRegularFile(currentPath_);
        // The current file becomes archive 1, and the next append creates a new one.
        posix::renameNoReplace(currentPath_, archivePaths_.front());
    }
}

void RotatingFileLogger::append(const std::string& line) {
    const auto permissions = static_cast<mode_t>(configuration_.filePermissions());
    if (!current_.valid()) {
        // O_NOFOLLOW and O_NONBLOCK: a link or a FIFO swapped in after the check is refused, never waited on.
        constexpr int flags = O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
        // O_EXCL fails on any existing entry, a link included, so a new file is only ever created
        // here and never opened through a link.
        posix::FileDescriptor file{::open(currentPath_.c_str(), flags | O_CREAT | O_EXCL, permissions)};
        if (!file.valid()) {
            if (errno != EEXIST) {
                throwErrno(errno, "cannot create " + currentPath_);
            }
            requireRegularFile(currentPath_); // nothing else is ever opened
            file = posix::FileDescriptor{::open(currentPath_.c_str(), flags)};
            if (!file.valid() && errno == EACCES) {
                // Someone took the write permission away: put the permissions back first.
                posix::applyAttributes(currentPath_, permissions, group_);
                file = posix::FileDescriptor{::open(currentPath_.c_str(), flags)};
            }
            if (!file.valid()) {
                throwErrno(errno, "cannot open " + currentPath_);
            }
        }
        struct stat status {};
        // Checked on the descriptor itself. The device and inode recorded below are what
        // rotateIfNeeded compares the path against.
        if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
            throwErrno(EINVAL, currentPath_ + " is not a regular file");
        }
        current_ = std::move(file);
        currentDevice_ = status.st_dev;
        currentInode_ = status.st_ino;
    }
    // A new file's creation mode was filtered by the umask; an existing one gets its permissions back on
    // every append, in case someone else changed them. Set on the descriptor: no path, no /proc.
    try {
        posix::applyAttributes(current_.get(), permissions, group_);
        posix::writeAll(current_.get(), line.data(), line.size());
    } catch (const std::system_error& error) {
        current_.reset(); // the next event opens the file afresh
        // The caught code is thrown again with the path. record catches it, so the event is lost.
        throwErrno(error.code().value(), "cannot append to " + currentPath_);
    }
}

} // namespace orvella
