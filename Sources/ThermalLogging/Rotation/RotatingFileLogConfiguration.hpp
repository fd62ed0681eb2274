// Where one program's log file lives, how large it may grow, how many archives are kept and which
// permissions and group the folder and the files must carry.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

namespace orvella {

enum class RotatingFileLogConfigurationError {
    directoryMustBeAbsoluteFileURL,
    invalidFileName,
    invalidComponent,
    invalidMaximumFileBytes,
    invalidArchiveCount,
    invalidPermissions,
    invalidGroupOwner,
};

class RotatingFileLogConfigurationException : public std::runtime_error {
public:
    explicit RotatingFileLogConfigurationException(RotatingFileLogConfigurationError error);
    RotatingFileLogConfigurationError error() const noexcept { return error_; }

private:
    RotatingFileLogConfigurationError error_;
};

class RotatingFileLogConfiguration {
public:
    static constexpr std::int64_t minimumFileBytes = 16384;
    static constexpr std::int64_t maximumFileBytesLimit = 52428800;

    // Validates in a fixed order; the first failing check decides the error
    // (RotatingFileLogConfigurationException). The folder is stored in normal form.
    RotatingFileLogConfiguration(const std::filesystem::path& directoryURL, std::string fileName,
                                 std::string component, std::int64_t maximumFileBytes,
                                 std::int64_t archiveCount, std::int64_t directoryPermissions,
                                 std::int64_t filePermissions,
                                 std::optional<std::string> groupOwnerAccountName);

    const std::filesystem::path& directoryURL() const noexcept { return directoryURL_; }
    const std::string& fileName() const noexcept { return fileName_; }
    const std::string& component() const noexcept { return component_; }
    std::int64_t maximumFileBytes() const noexcept { return maximumFileBytes_; }
    std::int64_t archiveCount() const noexcept { return archiveCount_; }
    std::int64_t directoryPermissions() const noexcept { return directoryPermissions_; }
    std::int64_t filePermissions() const noexcept { return filePermissions_; }
    const std::optional<std::string>& groupOwnerAccountName() const noexcept {
        return groupOwnerAccountName_;
    }

    bool operator==(const RotatingFileLogConfiguration&) const = default;

private:
    std::filesystem::path directoryURL_;
    std::string fileName_;
    std::string component_;
    std::int64_t maximumFileBytes_;
    std::int64_t archiveCount_;
    std::int64_t directoryPermissions_;
    std::int64_t filePermissions_;
    std::optional<std::string> groupOwnerAccountName_;
};

} // namespace orvella
