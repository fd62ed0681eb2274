// What a diagnostics archive says about itself: the product, when it was made, and which log files of
// each program were copied or refused.
#pragma once

#include <RuntimePrimitives/RawValueTable.hpp>
#include <RuntimePrimitives/WallClock.hpp>
#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace orvella {

struct DiagnosticsProductMetadata {
    std::string productName;
    std::string version;
    std::string build;

    // Drops control and format characters and keeps the first 80 scalars of each string.
    static DiagnosticsProductMetadata make(std::string_view productName, std::string_view version,
                                           std::string_view build);

    bool operator==(const DiagnosticsProductMetadata&) const = default;
};

enum class DiagnosticsArchiveComponentStatus { included, partial, unavailable };

inline constexpr EnumCaseTable<DiagnosticsArchiveComponentStatus, std::string_view, 3>
    diagnosticsArchiveComponentStatusCases{{
        {DiagnosticsArchiveComponentStatus::included, "included"},
        {DiagnosticsArchiveComponentStatus::partial, "partial"},
        {DiagnosticsArchiveComponentStatus::unavailable, "unavailable"},
    }};
static_assert(listsEveryCaseOnce(diagnosticsArchiveComponentStatusCases));
inline constexpr std::array<DiagnosticsArchiveComponentStatus, 3> allDiagnosticsArchiveComponentStatuses =
    allCasesIn(diagnosticsArchiveComponentStatusCases);
std::string_view rawValue(DiagnosticsArchiveComponentStatus status);
std::optional<DiagnosticsArchiveComponentStatus>
diagnosticsArchiveComponentStatusFromRaw(std::string_view raw);

struct DiagnosticsArchiveComponent {
    std::string component;
    DiagnosticsArchiveComponentStatus status = DiagnosticsArchiveComponentStatus::unavailable;
    std::vector<std::string> includedFiles;
    std::vector<std::string> rejectedFiles;

    bool operator==(const DiagnosticsArchiveComponent&) const = default;
};

struct DiagnosticsArchiveManifest {
    static constexpr std::int64_t currentSchemaVersion = 1;
    static constexpr std::string_view privacyStatement =
        "Local product logs only. No command lines, document paths, serial numbers, account identifiers, or "
        "network telemetry.";

    std::int64_t schemaVersion = currentSchemaVersion;
    DiagnosticsProductMetadata product;
    WallClockTime generatedAt;
    std::string privacy{privacyStatement};
    std::vector<DiagnosticsArchiveComponent> components;

    bool operator==(const DiagnosticsArchiveManifest&) const = default;
};

class DiagnosticsManifestCodingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Pretty-printed JSON with sorted keys, dates to whole seconds and slashes escaped.
// Throws DiagnosticsManifestCodingError when a string is not valid UTF-8.
std::string encodeDiagnosticsManifest(const DiagnosticsArchiveManifest& manifest);
// Every key must be present with a value of the right type; throws DiagnosticsManifestCodingError.
DiagnosticsArchiveManifest decodeDiagnosticsManifest(std::string_view json);

} // namespace orvella
