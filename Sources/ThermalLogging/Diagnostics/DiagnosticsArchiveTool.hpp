// The step that packs the payload folder into a zip: an interface, so that a failing tool can stand in.
#pragma once

#include <cstdint>
#include <filesystem>

namespace orvella {

class DiagnosticsArchiveTool {
public:
    virtual ~DiagnosticsArchiveTool() = default;
    // Makes a zip at `archive` whose single top-level entry is the payload folder itself. Returns 0 on
    // success and a non-zero status otherwise; throws when the tool cannot be started at all.
    virtual std::int32_t createArchive(const std::filesystem::path& payloadFolder,
                                       const std::filesystem::path& archive) = 0;
};

// Writes the zip in-process with libzip: folders and regular files only, names in UTF-8, deflated.
// A non-zero status is libzip's error code.
class ZipDiagnosticsArchiveTool final : public DiagnosticsArchiveTool {
public:
    std::int32_t createArchive(const std::filesystem::path& payloadFolder,
                               const std::filesystem::path& archive) override;
};

} // namespace orvella
