// Builds the diagnostics archive the user asks for: bounded copies of every program's log files, a
// manifest and a README, zipped into the user's private temporary directory.
#pragma once

#include <RuntimePrimitives/WallClock.hpp>
#include <ThermalLogging/Diagnostics/DiagnosticsArchiveManifest.hpp>
#include <ThermalLogging/Diagnostics/DiagnosticsArchiveTool.hpp>
#include <ThermalLogging/Rotation/RotatingFileLogConfiguration.hpp>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace orvella {

struct DiagnosticsArchiveResult {
    std::filesystem::path archiveURL;
    DiagnosticsArchiveManifest manifest;

    bool operator==(const DiagnosticsArchiveResult&) const = default;
};

class DiagnosticsArchiveBuilderError : public std::runtime_error {
public:
    enum class Case {
        archiveToolFailed,
        temporaryDirectoryUnavailable,
        manifestEncodingFailed,
        archiveWasNotCreated
    };

    static DiagnosticsArchiveBuilderError archiveToolFailed(std::int32_t exitStatus);
    static DiagnosticsArchiveBuilderError temporaryDirectoryUnavailable();
    static DiagnosticsArchiveBuilderError manifestEncodingFailed();
    static DiagnosticsArchiveBuilderError archiveWasNotCreated();

    Case kind() const noexcept { return kind_; }
    // The tool's exit status; only archiveToolFailed carries one.
    std::optional<std::int32_t> exitStatus() const noexcept { return exitStatus_; }

    bool operator==(const DiagnosticsArchiveBuilderError& other) const noexcept {
        return kind_ == other.kind_ && exitStatus_ == other.exitStatus_;
    }

private:
    DiagnosticsArchiveBuilderError(Case kind, std::optional<std::int32_t> exitStatus, const char* what);

    Case kind_;
    std::optional<std::int32_t> exitStatus_;
};

struct DiagnosticsArchiveBuilder {
    std::vector<RotatingFileLogConfiguration> configurations;
    std::filesystem::path temporaryDirectory;
    std::shared_ptr<const WallClock> clock;
    std::shared_ptr<DiagnosticsArchiveTool> archiveTool;

    // The three programs' configurations (any that cannot be made is left out), the user's private
    // temporary directory (none when it cannot be had, and every build then fails), the system clock
    // and the libzip tool.
    DiagnosticsArchiveBuilder();
    DiagnosticsArchiveBuilder(std::vector<RotatingFileLogConfiguration> configurations,
                              std::filesystem::path temporaryDirectory,
                              std::shared_ptr<const WallClock> clock,
                              std::shared_ptr<DiagnosticsArchiveTool> archiveTool);

    // Blocks until the archive exists. Throws DiagnosticsArchiveBuilderError, or std::system_error when
    // the manifest or the README cannot be written. The work folder is removed in every case.
    DiagnosticsArchiveResult build(const DiagnosticsProductMetadata& product) const;
};

} // namespace orvella
