// The journal's file steps as plain POSIX calls, accepting a record only from a regular file private
// to this user: owned by the effective user, one link, no group or other permission bits.
#pragma once

#include <HelperSafetyCore/RecoveryJournalFileSystem.hpp>

namespace orvella {

class POSIXRecoveryJournalFileSystem final : public RecoveryJournalFileSystem {
public:
    std::optional<std::vector<std::uint8_t>> readFile(const std::filesystem::path& path,
                                                      std::int64_t maximumByteCount) override;
    void writeNewFile(std::span<const std::uint8_t> data, const std::filesystem::path& path) override;
    void synchronizeFile(const std::filesystem::path& path) override;
    void replaceItem(const std::filesystem::path& destination, const std::filesystem::path& source) override;
    void synchronizeDirectory(const std::filesystem::path& path) override;
    void removeFile(const std::filesystem::path& path) override;
};

} // namespace orvella
