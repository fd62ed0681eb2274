// Collection of the log files, the manifest and the README, and packing into one zip.
#include <Platform/Paths/Paths.hpp>
#include <Platform/Posix/FileDescriptor.hpp>
#include <Platform/Posix/FileEntries.hpp>
#include <Platform/Posix/FileWriting.hpp>
#include <Platform/UUID/UUID.hpp>
#include <ThermalLogging/Diagnostics/DiagnosticsArchiveBuilder.hpp>
#include <ThermalLogging/Support/ThermalLogBootstrap.hpp>
#include <array>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvella {

namespace fs = std::filesystem;

namespace {

// Written as README.txt beside manifest.json at the top of the payload folder.
constexpr std::string_view readmeText =
    "Orvella diagnostics\n"
    "\n"
    "This archive was created only after an explicit user action. It contains\n"
    "bounded, privacy-filtered product logs and a manifest that lists included\n"
    "or rejected files. It contains no cloud telemetry.";

// Missing files are skipped silently. Rejected files are named in the manifest, and only bytes
// carries file contents.
struct BoundedRead {
    enum class Outcome { bytes, missing, rejected };
    Outcome outcome;
    std::string bytes;
};

BoundedRead readBoundedRegularFile(const fs::path& path, std::int64_t maximumBytes) {
    // O_NONBLOCK: a FIFO put in a log file's place must not hold the export forever.
    posix::FileDescriptor file{::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK)};
    // Only ENOENT counts as missing. A symbolic link refused by O_NOFOLLOW, a permission error or
    // any other failure to open is a rejection.
    if (!file.valid()) {
        return {errno == ENOENT ? BoundedRead::Outcome::missing : BoundedRead::Outcome::rejected, {}};
    }
    struct stat status {};
    // The checks run on the open descriptor, so the file tested is the one being read. A file
    // already over the limit is rejected without reading anything.
    if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < 0 ||
        status.st_size > maximumBytes) {
        return {BoundedRead::Outcome::rejected, {}};
    }
    const auto bound = static_cast<std::size_t>(maximumBytes);
    std::string bytes(static_cast<std::size_t>(status.st_size), '\0');
    std::size_t total = 0;
    while (true) {
        // Example with a limit of 100 and a stat size of 100: the buffer grows to 101. If the read
        // then returns 0, the file is accepted with 100 bytes. If a 101st byte arrives, the buffer
        // is full at 101, cannot grow further, and the loop stops with total 101, which is
        // rejected.
        if (total == bytes.size()) {
            // Read one byte past the bound at most, to notice a file that grew meanwhile.
            bytes.resize(std::min(bytes.size() + 65536, bound + 1));
            if (total == bytes.size()) {
                break;
            }
        }
        const ssize_t got = ::read(file.get(), bytes.data() + total, bytes.size() - total);
        // A read interrupted by a signal is retried; any other read error rejects the file.
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return {BoundedRead::Outcome::rejected, {}};
        }
        if (got == 0) {
            break;
        }
        total += static_cast<std::size_t>(got);
    }
    if (total > bound) {
        return {BoundedRead::Outcome::rejected, {}};
    }
    // This drops the unused tail when the file shrank after fstat.
    bytes.resize(total);
    return {BoundedRead::Outcome::bytes, std::move(bytes)};
}

DiagnosticsArchiveComponent collect(const RotatingFileLogConfiguration& configuration,
                                    const fs::path& payload) {
    // Each component's files go to Logs/<component> inside the payload.
    const fs::path destination = payload / "Logs" / configuration.component();
    DiagnosticsArchiveComponent component;
    component.component = configuration.component();
    // The current file comes first, then its numbered archives. With archiveCount 2 the names are
    // name, name.1 and name.2.
    std::vector<std::string> names{configuration.fileName()};
    for (std::int64_t index = 1; index <= configuration.archiveCount(); ++index) {
        names.push_back(configuration.fileName() + "." + std::to_string(index));
    }
    for (const auto& name : names) {
        auto read =
            readBoundedRegularFile(configuration.directoryURL() / name, configuration.maximumFileBytes());
        switch (read.outcome) {
        case BoundedRead::Outcome::missing:
            break;
        case BoundedRead::Outcome::rejected:
            component.rejectedFiles.push_back(name);
            break;
        case BoundedRead::Outcome::bytes:
            // The destination folder is only created when a file is actually copied. A failure to
            // create it or to write the copy turns the file into a rejection.
            try {
                posix::createDirectories(destination, 0700, std::nullopt);
                posix::writeAtomically(destination / name, read.bytes);
                component.includedFiles.push_back(name);
            } catch (const std::exception&) {
                component.rejectedFiles.push_back(name);
            }
            break;
        }
    }
    // Missing files never lower the status. Any rejection with at least one included file gives
    // partial, and rejections alone give unavailable.
    if (component.includedFiles.empty()) {
        component.status = DiagnosticsArchiveComponentStatus::unavailable;
    } else if (!component.rejectedFiles.empty()) {
        component.status = DiagnosticsArchiveComponentStatus::partial;
    } else {
        component.status = DiagnosticsArchiveComponentStatus::included;
    }
    return component;
}

// Removes the work folder however the build ends; a failing removal is ignored.
class WorkFolderRemoval {
public:
    explicit WorkFolderRemoval(fs::path folder) : folder_(std::move(folder)) {}
    ~WorkFolderRemoval() {
        // This uses the error_code overload, so the destructor never throws, even while an
        // exception is already unwinding.
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    // Copying is deleted so the folder is removed exactly once.
    WorkFolderRemoval(const WorkFolderRemoval&) = delete;
    WorkFolderRemoval& operator=(const WorkFolderRemoval&) = delete;

private:
    fs::path folder_;
};

std::vector<RotatingFileLogConfiguration> defaultConfigurations() {
    std::vector<RotatingFileLogConfiguration> configurations;
    // A component whose configuration throws is simply absent, so the archive can have fewer
    // components than allThermalLogComponents.
    for (const auto component : allThermalLogComponents) {
        try {
            configurations.push_back(ThermalLogBootstrap::configuration(component));
        } catch (const std::exception&) {
            // Left out of the archive and of its manifest.
        }
    }
    return configurations;
}

fs::path defaultTemporaryDirectory() {
    try {
        return paths::userTemporaryDirectory();
    } catch (const std::exception&) {
        // An empty path is not absolute, so build then throws temporaryDirectoryUnavailable before
        // creating anything.
        return fs::path{};
    }
}

} // namespace

DiagnosticsArchiveBuilderError::DiagnosticsArchiveBuilderError(Case kind,
                                                               std::optional<std::int32_t> exitStatus,
                                                               const char* what)
    : std::runtime_error(what), kind_(kind), exitStatus_(exitStatus) {}

// Only this case carries an exit status; the other cases pass none.
DiagnosticsArchiveBuilderError DiagnosticsArchiveBuilderError::archiveToolFailed(std::int32_t exitStatus) {
    return {Case::archiveToolFailed, exitStatus, "the archive tool failed"};
}

DiagnosticsArchiveBuilderError DiagnosticsArchiveBuilderError::temporaryDirectoryUnavailable() {
    return {Case::temporaryDirectoryUnavailable, std::nullopt, "the temporary directory is unavailable"};
}

DiagnosticsArchiveBuilderError DiagnosticsArchiveBuilderError::manifestEncodingFailed() {
    return {Case::manifestEncodingFailed, std::nullopt, "the manifest could not be encoded"};
}

DiagnosticsArchiveBuilderError DiagnosticsArchiveBuilderError::archiveWasNotCreated() {
    return {Case::archiveWasNotCreated, std::nullopt, "the archive was not created"};
}

// Wires in the standard log configurations, the user's temporary directory, the system clock and
// the zip tool.
DiagnosticsArchiveBuilder::DiagnosticsArchiveBuilder()
    : DiagnosticsArchiveBuilder(defaultConfigurations(), defaultTemporaryDirectory(),
                                SystemWallClock::shared(), std::make_shared<ZipDiagnosticsArchiveTool>()) {}

DiagnosticsArchiveBuilder::DiagnosticsArchiveBuilder(std::vector<RotatingFileLogConfiguration> configurations,
                                                     fs::path temporaryDirectory,
                                                     std::shared_ptr<const WallClock> clock,
                                                     std::shared_ptr<DiagnosticsArchiveTool> archiveTool)
    : configurations(std::move(configurations)), temporaryDirectory(std::move(temporaryDirectory)),
      clock(std::move(clock)), archiveTool(std::move(archiveTool)) {}

DiagnosticsArchiveResult DiagnosticsArchiveBuilder::build(const DiagnosticsProductMetadata& product) const {
    // One random identifier names both the work folder and the zip, so separate builds in the same
    // directory do not collide.
    const std::string uuid = UUID::random().uuidString();
    const fs::path workFolder = temporaryDirectory / ("thermal-diagnostics-" + uuid);
    const fs::path payload = workFolder / "Orvella Diagnostics";
    // The archive sits beside the work folder, not inside it, so it survives the folder's removal.
    const fs::path archive = temporaryDirectory / ("Orvella-Diagnostics-" + uuid + ".zip");

    // A relative folder would put the logs wherever the program happens to run.
    if (!temporaryDirectory.is_absolute()) {
        throw DiagnosticsArchiveBuilderError::temporaryDirectoryUnavailable();
    }
    try {
        // The folders are created with mode 0700. The removal guard does not exist yet at this
        // point, so a partial tree is removed here by hand.
        posix::createDirectories(payload, 0700, std::nullopt);
    } catch (const std::exception&) {
        std::error_code ignored;
        fs::remove_all(workFolder, ignored);
        throw DiagnosticsArchiveBuilderError::temporaryDirectoryUnavailable();
    }
    // From here on, every exit, whether by return or by throw, removes the work folder and its
    // copied logs.
    const WorkFolderRemoval removal{workFolder};

    DiagnosticsArchiveManifest manifest;
    // Components appear in the manifest in configuration order.
    for (const auto& configuration : configurations) {
        manifest.components.push_back(collect(configuration, payload));
    }
    manifest.schemaVersion = DiagnosticsArchiveManifest::currentSchemaVersion;
    manifest.product = product;
    manifest.generatedAt = clock->now();
    manifest.privacy = std::string{DiagnosticsArchiveManifest::privacyStatement};

    std::string manifestBytes;
    try {
        manifestBytes = encodeDiagnosticsManifest(manifest);
    } catch (const std::exception&) {
        throw DiagnosticsArchiveBuilderError::manifestEncodingFailed();
    }
    // A failure in these writes propagates as the write's own exception, not as a builder error.
    posix::writeAtomically(payload / "manifest.json", manifestBytes);
    posix::writeAtomically(payload / "README.txt", std::string{readmeText});

    const std::int32_t status = archiveTool->createArchive(payload, archive);
    // A nonzero exit from the tool is reported together with its status.
    if (status != 0) {
        throw DiagnosticsArchiveBuilderError::archiveToolFailed(status);
    }
    // A zero exit without a file at the archive path still fails.
    if (posix::entryKind(archive.string()) == posix::EntryKind::missing) {
        throw DiagnosticsArchiveBuilderError::archiveWasNotCreated();
    }
    // The zip is left in place for the caller; only the work folder is removed.
    return DiagnosticsArchiveResult{archive, std::move(manifest)};
}

} // namespace orvella
