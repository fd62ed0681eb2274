// The production logger: one JSON line per event appended to one program's log file, rotated into a
// short chain of numbered archives, refusing symbolic links and anything but regular files.
//
// The current file stays open between events, so that an event still reaches it when the process has no
// descriptor left (a fault of that kind is worth its log line most). Every event first looks at the path:
// a file moved or removed there meanwhile, or a rotation, makes it open the file at the path afresh.
#pragma once

#include <Platform/Posix/FileDescriptor.hpp>
#include <RuntimePrimitives/WallClock.hpp>
#include <ThermalLogging/API/EventLogging.hpp>
#include <ThermalLogging/Rotation/RotatingFileLogConfiguration.hpp>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace orvella {

class RotatingFileLogger final : public EventLogging {
public:
    // Prepares the folder and brings existing log files to the configured permissions and group;
    // throws (std::system_error) when the folder or a log file cannot be used, and no logger exists.
    RotatingFileLogger(RotatingFileLogConfiguration configuration, std::shared_ptr<const WallClock> clock,
                       std::int32_t processIdentifier);
    // The system clock and the running process.
    explicit RotatingFileLogger(RotatingFileLogConfiguration configuration);

    const RotatingFileLogConfiguration& configuration() const noexcept { return configuration_; }
    std::filesystem::path currentFileURL() const;
    // Archive 1 is the newest; nothing outside 1 to archiveCount.
    std::optional<std::filesystem::path> archiveURL(std::int64_t index) const;

    using EventLogging::record;
    // Never fails: an event that cannot be written is lost.
    void record(ThermalLogLevel level, std::string_view event,
                const EventMetadata& metadata) noexcept override;

private:
    void prepareDirectory();
    void requireRegularFile(const std::string& path) const;
    void rotateIfNeeded(std::size_t incomingBytes);
    void rotate();
    void append(const std::string& line);

    RotatingFileLogConfiguration configuration_;
    std::shared_ptr<const WallClock> clock_;
    std::int32_t processIdentifier_;
    std::optional<gid_t> group_;
    std::string currentPath_;
    std::vector<std::string> archivePaths_; // index 0 is archive 1
    std::mutex lock_;
    // The current file as last opened, and which file that was; under lock_.
    posix::FileDescriptor current_;
    dev_t currentDevice_ = 0;
    ino_t currentInode_ = 0;
};

} // namespace orvella
