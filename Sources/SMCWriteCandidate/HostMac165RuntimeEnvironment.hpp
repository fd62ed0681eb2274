// The running machine's facts: the virtual Mac16,5's when its facts socket answers, otherwise this
// Linux host's own (which no certified cell matches, so the helper then never takes the fans).
#pragma once

#include <SMCWriteCandidate/Mac165RuntimeEnvironmentProviding.hpp>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace orvella {

class HostMac165RuntimeEnvironment final : public Mac165RuntimeEnvironmentProviding {
public:
    // The device's folder from the paths module; the host's system version file where the system keeps it.
    HostMac165RuntimeEnvironment();
    HostMac165RuntimeEnvironment(std::filesystem::path deviceDirectory,
                                 std::filesystem::path systemVersionFile);

    Mac165RuntimeEnvironmentSnapshot currentSnapshot() override;

private:
    Mac165RuntimeEnvironmentSnapshot hostSnapshot() const;

    std::filesystem::path deviceDirectory_;
    std::filesystem::path systemVersionFile_;
};

// A text fact as the kernel's string queries give it, terminating zero included: none, or fewer than
// two bytes, is sysctlFailed; the bytes before the first zero must be non-empty UTF-8, else invalidUTF8.
std::string mac165SysctlText(const std::optional<std::vector<std::uint8_t>>& value);

// The channel from the system version file's bytes: unreadable or not a dictionary, unknown; no text
// under "ProductVersionExtra", or only white space there, stable; any other text, preview.
Mac165OperatingSystemChannel
mac165OperatingSystemChannel(const std::optional<std::vector<std::uint8_t>>& file);

// "major.minor.patch" from the leading digits of the first three pieces of a version text (missing
// numbers are 0): "15.5" gives "15.5.0", "6.1.0-18-amd64" gives "6.1.0".
std::string mac165OperatingSystemVersionText(std::string_view version);

// A snapshot from the device's "name=value" facts (hw.model, kern.osversion, os.version,
// os.architecture) and its system version file.
Mac165RuntimeEnvironmentSnapshot
mac165SnapshotFromMachineFacts(std::string_view facts, const std::optional<std::vector<std::uint8_t>>& file);

} // namespace orvella
