/*
 * Exercises the builder that gathers rotating product logs into a zip in a temporary directory,
 * together with the manifest and product metadata it records. A fixture lays out user and system
 * log folders and an outbox inside a temporary folder, and makes a builder from three log
 * configurations, a manual wall clock and an archive tool. Tests write log files, call build, then
 * check the returned manifest, what is left in the outbox and, through libzip, the archive's
 * entries and bytes. A fake tool drives the failure paths, and separate tests cover name
 * sanitizing in product metadata and strict decoding of the manifest JSON.
 */
#include <Support/ManualWallClock.hpp>
#include <Support/ScopedEnvironment.hpp>
#include <Support/TemporaryFolder.hpp>
#include <ThermalLogging/Diagnostics/DiagnosticsArchiveBuilder.hpp>
#include <ThermalLogging/Support/ThermalLogBootstrap.hpp>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>
#include <zip.h>

namespace orvella {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::writeFile;

// Whole seconds since the epoch; the clock below adds 700 ms so tests can see that the manifest
// file drops fractions.
const WallClockTime buildTime{std::chrono::seconds{1797100205}};

// "Orvella-Diagnostics-" + an upper-case version 4 UUID + ".zip".
bool isArchiveName(const std::string& name) {
    // 20 prefix characters, 36 UUID characters and 4 for ".zip" must add up exactly.
    const std::string prefix = "Orvella-Diagnostics-";
    if (name.size() != prefix.size() + 36 + 4 || name.rfind(prefix, 0) != 0 ||
        name.substr(name.size() - 4) != ".zip") {
        return false;
    }
    const std::string uuid = name.substr(prefix.size(), 36);
    for (std::size_t i = 0; i < uuid.size(); ++i) {
        // Hyphens belong only at 8, 13, 18 and 23; every other character must be an upper-case hex
        // digit, so lower case fails.
        const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        const bool hex = (uuid[i] >= '0' && uuid[i] <= '9') || (uuid[i] >= 'A' && uuid[i] <= 'F');
        if (hyphen ? uuid[i] != '-' : !hex) {
            return false;
        }
    }
    // Index 14 holds the version digit and index 19 the variant digit, which must be 8, 9, A or B.
    return uuid[14] == '4' && std::string{"89AB"}.find(uuid[19]) != std::string::npos;
}

// Every entry of a zip with its bytes (folders hold none).
std::map<std::string, std::string> zipEntries(const fs::path& archive) {
    int error = 0;
    // ZIP_CHECKCONS makes libzip check the archive's consistency while opening it, so a malformed
    // archive fails here.
    zip_t* zip = zip_open(archive.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    // EXPECT rather than ASSERT, since ASSERT cannot be used in a helper that returns a value; on
    // failure an empty map comes back.
    EXPECT_NE(zip, nullptr) << "libzip error " << error;
    std::map<std::string, std::string> entries;
    if (zip == nullptr) {
        return entries;
    }
    for (zip_int64_t index = 0; index < zip_get_num_entries(zip, 0); ++index) {
        zip_stat_t status;
        zip_stat_index(zip, static_cast<zip_uint64_t>(index), 0, &status);
        // Folder entries have size 0 and keep an empty string.
        std::string bytes(static_cast<std::size_t>(status.size), '\0');
        if (zip_file_t* file = zip_fopen_index(zip, static_cast<zip_uint64_t>(index), 0)) {
            zip_fread(file, bytes.data(), bytes.size());
            zip_fclose(file);
        }
        // std::map orders entries by name, which the listing test relies on.
        entries[status.name] = bytes;
    }
    // zip_discard closes the read-only archive without writing anything back.
    zip_discard(zip);
    return entries;
}

class FakeArchiveTool final : public DiagnosticsArchiveTool {
public:
    enum class Behaviour { exitsWithOne, succeedsWithoutArchive, cannotStart };
    explicit FakeArchiveTool(Behaviour behaviour) : behaviour_(behaviour) {}
    std::int32_t createArchive(const fs::path& payload, const fs::path&) override {
        // Recorded before the behaviour acts, so it is set even when the tool throws; it shows the
        // payload existed when the tool ran.
        sawPayload = fs::exists(payload / "manifest.json") && fs::exists(payload / "README.txt");
        switch (behaviour_) {
        case Behaviour::exitsWithOne:
            return 1;
        case Behaviour::succeedsWithoutArchive:
            return 0;
        case Behaviour::cannotStart:
            // The builder must let this error through unchanged rather than wrap it.
            throw std::system_error(ENOENT, std::generic_category(), "no tool");
        }
        return 0;
    }
    bool sawPayload = false;

private:
    Behaviour behaviour_;
};

class DiagnosticsArchiveBuilderTests : public ::testing::Test {
protected:
    // userLogs and outbox are created in SetUp; systemLogs is not, so the helper component has no
    // folder unless a test makes one.
    fs::path userLogs() const { return temporary.path() / "user-logs"; }
    fs::path systemLogs() const { return temporary.path() / "system-logs"; }
    fs::path outbox() const { return temporary.path() / "tmp"; }

    void SetUp() override {
        fs::create_directories(userLogs());
        fs::create_directories(outbox());
        ::chmod(outbox().c_str(), 0700);
    }

    DiagnosticsArchiveBuilder builder(
        std::shared_ptr<DiagnosticsArchiveTool> tool = std::make_shared<ZipDiagnosticsArchiveTool>()) const {
        // 16384 bytes is the per-file limit the rejection test works against; every other field is
        // the same for all three components.
        auto configuration = [](const fs::path& folder, const std::string& name) {
            return RotatingFileLogConfiguration{folder, name + ".log", name, 16384,
                                                5,      0700,          0600, std::nullopt};
        };
        // Two components log to the user folder and the helper to the system folder; the clock is
        // fixed 700 ms past buildTime.
        return DiagnosticsArchiveBuilder{
            {configuration(userLogs(), "app"), configuration(userLogs(), "agent"),
             configuration(systemLogs(), "helper")},
            outbox(),
            std::make_shared<test::ManualWallClock>(buildTime + std::chrono::milliseconds{700}),
            std::move(tool)};
    }

    std::vector<fs::path> outboxContents() const {
        std::vector<fs::path> contents;
        // Lists whatever remains in the outbox, to check that work folders are removed and only
        // archives stay.
        for (const auto& entry : fs::directory_iterator{outbox()}) {
            contents.push_back(entry.path());
        }
        return contents;
    }

    // "1.0/beta" carries a slash so the manifest test can see how it is escaped in JSON.
    const DiagnosticsProductMetadata product = DiagnosticsProductMetadata::make("Orvella", "1.0/beta", "42");
    test::TemporaryFolder temporary;
};

TEST_F(DiagnosticsArchiveBuilderTests, ArchiveHoldsManifestReadmeAndTheReadableLogs) {
    writeFile(userLogs() / "app.log", "app line\n");
    writeFile(userLogs() / "agent.log", "agent line\n");
    writeFile(userLogs() / "agent.log.1", "older agent line\n");
    writeFile(temporary.path() / "secret", "not a log");
    // A symlink among the agent's rotated files is rejected even though its target is a readable
    // file.
    fs::create_symlink(temporary.path() / "secret", userLogs() / "agent.log.2");

    const auto result = builder().build(product);

    EXPECT_EQ(result.archiveURL.parent_path(), outbox());
    EXPECT_TRUE(isArchiveName(result.archiveURL.filename().string())) << result.archiveURL;
    EXPECT_EQ(outboxContents(), std::vector<fs::path>{result.archiveURL}); // the work folder is gone

    // app has every file usable, agent has one rejected and is partial, and helper's folder does
    // not exist, so it is unavailable with nothing listed.
    const std::vector<DiagnosticsArchiveComponent> expectedComponents{
        {"app", DiagnosticsArchiveComponentStatus::included, {"app.log"}, {}},
        {"agent", DiagnosticsArchiveComponentStatus::partial, {"agent.log", "agent.log.1"}, {"agent.log.2"}},
        {"helper", DiagnosticsArchiveComponentStatus::unavailable, {}, {}},
    };
    // The returned manifest keeps the full clock reading, 700 ms included.
    EXPECT_EQ(result.manifest,
              (DiagnosticsArchiveManifest{1, product, buildTime + std::chrono::milliseconds{700},
                                          std::string{DiagnosticsArchiveManifest::privacyStatement},
                                          expectedComponents}));

    const auto entries = zipEntries(result.archiveURL);
    std::vector<std::string> names;
    for (const auto& [name, bytes] : entries) {
        names.push_back(name);
    }
    // Folders appear as entries ending in a slash; helper has none because nothing of it was
    // included.
    EXPECT_EQ(names, (std::vector<std::string>{
                         "Orvella Diagnostics/",
                         "Orvella Diagnostics/Logs/",
                         "Orvella Diagnostics/Logs/agent/",
                         "Orvella Diagnostics/Logs/agent/agent.log",
                         "Orvella Diagnostics/Logs/agent/agent.log.1",
                         "Orvella Diagnostics/Logs/app/",
                         "Orvella Diagnostics/Logs/app/app.log",
                         "Orvella Diagnostics/README.txt",
                         "Orvella Diagnostics/manifest.json",
                     }));
    EXPECT_EQ(entries.at("Orvella Diagnostics/Logs/agent/agent.log.1"), "older agent line\n");
    EXPECT_EQ(
        entries.at("Orvella Diagnostics/README.txt"),
        "Orvella diagnostics\n\nThis archive was created only after an explicit user action. It contains\n"
        "bounded, privacy-filtered product logs and a manifest that lists included\n"
        "or rejected files. It contains no cloud telemetry.");

    const std::string manifest = entries.at("Orvella Diagnostics/manifest.json");
    auto wholeSeconds = result.manifest; // the file keeps whole seconds only
    wholeSeconds.generatedAt = buildTime;
    EXPECT_EQ(decodeDiagnosticsManifest(manifest), wholeSeconds);
    // JSON escapes the slash as \/.
    EXPECT_NE(manifest.find(R"("version": "1.0\/beta")"), std::string::npos) << manifest;
    // The 700 ms is gone from the written timestamp, which ends in Z.
    EXPECT_NE(manifest.find(R"("generatedAt": "2026-12-12T18:30:05Z")"), std::string::npos) << manifest;
    std::size_t previous = 0;
    // Each key must be found after the one before it, so the top-level keys are written in
    // alphabetical order.
    for (const char* key :
         {"\"components\"", "\"generatedAt\"", "\"privacy\"", "\"product\"", "\"schemaVersion\""}) {
        const auto at = manifest.find(key);
        EXPECT_GT(at, previous) << key;
        previous = at;
    }
}

TEST_F(DiagnosticsArchiveBuilderTests, UnusableFilesAreListedAsRejectedAndNeverCopied) {
    // One byte over the 16384 limit; the 16384-byte file written below is accepted.
    writeFile(userLogs() / "app.log", std::string(16385, 'x')); // larger than the logger's limit
    // A named pipe is not a regular file and must be rejected without being read.
    ASSERT_EQ(::mkfifo((userLogs() / "app.log.1").c_str(), 0600), 0);
    fs::create_directory(userLogs() / "app.log.2");
    writeFile(userLogs() / "app.log.3", std::string(16384, 'y'));
    // A dangling symlink; app.log.4 is never created and appears in neither list.
    fs::create_symlink(temporary.path() / "nowhere", userLogs() / "app.log.5");
    fs::create_directories(systemLogs());
    // The system folder now exists, yet with only a dangling link the helper stays unavailable and
    // lists that file as rejected.
    fs::create_symlink(temporary.path() / "nowhere", systemLogs() / "helper.log");

    const auto result = builder().build(product);
    EXPECT_EQ(result.manifest.components.at(0),
              (DiagnosticsArchiveComponent{"app",
                                           DiagnosticsArchiveComponentStatus::partial,
                                           {"app.log.3"},
                                           {"app.log", "app.log.1", "app.log.2", "app.log.5"}}));
    EXPECT_EQ(result.manifest.components.at(2),
              (DiagnosticsArchiveComponent{
                  "helper", DiagnosticsArchiveComponentStatus::unavailable, {}, {"helper.log"}}));
    const auto entries = zipEntries(result.archiveURL);
    EXPECT_EQ(entries.at("Orvella Diagnostics/Logs/app/app.log.3"), std::string(16384, 'y'));
    // Rejected files never reach the archive, and a component with nothing included gets no
    // folder.
    EXPECT_EQ(entries.count("Orvella Diagnostics/Logs/app/app.log"), 0u);
    EXPECT_EQ(entries.count("Orvella Diagnostics/Logs/helper/"), 0u);
}

TEST_F(DiagnosticsArchiveBuilderTests, FailuresEndTheBuildAndLeaveNoWorkFolder) {
    using Behaviour = FakeArchiveTool::Behaviour;
    struct Case {
        const char* name;
        Behaviour behaviour;
        std::optional<DiagnosticsArchiveBuilderError> expected; // none: the tool's own error passes through
    };
    // Exit 1 becomes archiveToolFailed(1), exit 0 without a file becomes archiveWasNotCreated, and
    // a thrown system_error is not wrapped.
    const Case cases[] = {
        {"tool exits with 1", Behaviour::exitsWithOne, DiagnosticsArchiveBuilderError::archiveToolFailed(1)},
        {"tool makes no archive", Behaviour::succeedsWithoutArchive,
         DiagnosticsArchiveBuilderError::archiveWasNotCreated()},
        {"tool cannot start", Behaviour::cannotStart, std::nullopt},
    };
    // One readable log, so a payload is written before the tool runs.
    writeFile(userLogs() / "agent.log", "line\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto tool = std::make_shared<FakeArchiveTool>(c.behaviour);
        try {
            builder(tool).build(product);
            // Reached only when build returns normally.
            ADD_FAILURE() << "the build succeeded";
        } catch (const DiagnosticsArchiveBuilderError& error) {
            ASSERT_TRUE(c.expected.has_value());
            EXPECT_EQ(error, *c.expected);
            // Beyond equality, the exit status carried by the error must match.
            EXPECT_EQ(error.exitStatus(), c.expected->exitStatus());
        } catch (const std::system_error& error) {
            EXPECT_FALSE(c.expected.has_value());
        }
        // The tool found manifest and README in the payload, so each failure comes after the
        // payload is written.
        EXPECT_TRUE(tool->sawPayload);
        // Whatever the failure, neither a work folder nor an archive remains.
        EXPECT_TRUE(outboxContents().empty());
    }
    // Errors with different exit statuses compare unequal.
    EXPECT_FALSE(DiagnosticsArchiveBuilderError::archiveToolFailed(1) ==
                 DiagnosticsArchiveBuilderError::archiveToolFailed(2));
}

TEST_F(DiagnosticsArchiveBuilderTests, AnUnusableTemporaryDirectoryFailsBeforeAnythingIsWritten) {
    writeFile(temporary.path() / "plain-file", "");
    // A regular file, an empty path and a relative path are each refused.
    for (const fs::path& directory : {temporary.path() / "plain-file", fs::path{}, fs::path{"relative"}}) {
        auto unusable = builder();
        // temporaryDirectory is a public member and is replaced after construction.
        unusable.temporaryDirectory = directory;
        try {
            unusable.build(product);
            ADD_FAILURE() << directory;
        } catch (const DiagnosticsArchiveBuilderError& error) {
            EXPECT_EQ(error, DiagnosticsArchiveBuilderError::temporaryDirectoryUnavailable()) << directory;
        }
    }
    // The regular file is still empty, so nothing was written into it.
    EXPECT_EQ(readFile(temporary.path() / "plain-file"), "");
    // Nothing named by the relative path was created under the working directory either.
    EXPECT_FALSE(fs::exists("relative"));
}

TEST_F(DiagnosticsArchiveBuilderTests, EachBuildMakesItsOwnArchive) {
    const auto first = builder().build(product);
    const auto second = builder().build(product);
    // Each build picks a fresh archive name, so neither overwrites the other.
    EXPECT_NE(first.archiveURL, second.archiveURL);
    EXPECT_TRUE(fs::exists(first.archiveURL));
    // Both archives stay in the outbox.
    EXPECT_EQ(outboxContents().size(), 2u);
}

TEST_F(DiagnosticsArchiveBuilderTests, DefaultBuilderUsesTheProgramsFoldersAndThePrivateTemporaryDirectory) {
    test::ScopedEnvironment environment;
    environment.set("ORVELLA_STATE_HOME", (temporary.path() / "state").string());
    environment.set("ORVELLA_SYSTEM_LOG_DIR", systemLogs().string());
    environment.set("ORVELLA_RUNTIME_DIR", outbox().string());
    // Default construction reads the environment, taking the three bootstrap configurations and
    // ORVELLA_RUNTIME_DIR as its temporary directory.
    const DiagnosticsArchiveBuilder defaults;
    EXPECT_EQ(defaults.configurations, (std::vector<RotatingFileLogConfiguration>{
                                           ThermalLogBootstrap::configuration(ThermalLogComponent::app),
                                           ThermalLogBootstrap::configuration(ThermalLogComponent::agent),
                                           ThermalLogBootstrap::configuration(ThermalLogComponent::helper)}));
    EXPECT_EQ(defaults.temporaryDirectory, outbox());

    // No runtime directory and a temporary root that is a regular file: every build fails.
    environment.set("ORVELLA_RUNTIME_DIR", std::nullopt);
    environment.set("XDG_RUNTIME_DIR", std::nullopt);
    environment.set("ORVELLA_TMPDIR", (temporary.path() / "plain-file").string());
    writeFile(temporary.path() / "plain-file", "");
    const DiagnosticsArchiveBuilder withoutTemporary;
    // Construction still succeeds; only build throws.
    EXPECT_THROW(withoutTemporary.build(product), DiagnosticsArchiveBuilderError);
}

TEST(DiagnosticsProductMetadataTests, StringsLoseControlAndFormatCharactersAndKeep80Scalars) {
    struct Case {
        std::string raw;
        std::string kept;
    };
    // One scalar encoded in two UTF-8 bytes, so byte and scalar counts differ.
    const std::string e = "\xC3\xA9";
    std::string ninetyE;
    std::string eightyE;
    for (int i = 0; i < 90; ++i) {
        ninetyE += e;
        if (i < 80) {
            eightyE += e;
        }
    }
    // The newline goes and 50 + 30 characters remain; the multibyte character and tab inside the
    // name go; 90 two-byte scalars keep 80, so the cut counts scalars, not bytes; empty stays
    // empty.
    const Case cases[] = {
        {std::string(50, 'a') + "\n" + std::string(49, 'b'), std::string(50, 'a') + std::string(30, 'b')},
        {"Orv\xE2\x80\x8B"
         "ella\t",
         "Orvella"},
        {ninetyE, eightyE},
        {"", ""},
    };
    for (const auto& c : cases) {
        // The raw string serves as both the name and the build, while the version "v" has nothing
        // to strip.
        EXPECT_EQ(DiagnosticsProductMetadata::make(c.raw, "v", c.raw),
                  (DiagnosticsProductMetadata{c.kept, "v", c.kept}));
    }
}

TEST(DiagnosticsManifestCodingTests, DecodingNeedsEveryKeyAndKnownStatuses) {
    DiagnosticsArchiveManifest manifest;
    manifest.product = {"Orvella", "1.0", "7"};
    manifest.generatedAt = buildTime;
    manifest.components = {{"app", DiagnosticsArchiveComponentStatus::partial, {"app.log"}, {"app.log.1"}}};
    // Encoding then decoding must give back the same manifest.
    const auto json = encodeDiagnosticsManifest(manifest);
    EXPECT_EQ(decodeDiagnosticsManifest(json), manifest);

    // Each edit breaks one rule: an unknown status, a renamed required key, a number where a file
    // name belongs, an oversized version, a fractional version, a timestamp without T and Z, and a
    // product that is not an object alongside an unknown key.
    for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
             {"\"partial\"", "\"complete\""},
             {"\"schemaVersion\"", "\"schema\""},
             {"\"app.log.1\"", "1"},
             {"\"schemaVersion\": 1", "\"schemaVersion\": 18446744073709551615"},
             {"\"schemaVersion\": 1", "\"schemaVersion\": 1.5"},
             {"\"generatedAt\": \"2026-12-12T18:30:05Z\"", "\"generatedAt\": \"2026-12-12 18:30:05\""},
             {"\"product\": {", "\"product\": 7, \"x\": {"}}) {
        std::string broken = json;
        // Only the first match is replaced.
        broken.replace(broken.find(from), from.size(), to);
        EXPECT_THROW(decodeDiagnosticsManifest(broken), DiagnosticsManifestCodingError) << broken;
    }
    EXPECT_EQ(diagnosticsArchiveComponentStatusFromRaw("unavailable"),
              DiagnosticsArchiveComponentStatus::unavailable);
    // Status names match case-sensitively.
    EXPECT_EQ(diagnosticsArchiveComponentStatusFromRaw("Included"), std::nullopt);
}

} // namespace
} // namespace orvella
