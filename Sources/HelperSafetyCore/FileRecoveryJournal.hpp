// The recovery journal kept as one 58-byte file, replaced atomically and durably on every change.
#pragma once

#include <HelperSafetyCore/RecoveryJournal.hpp>
#include <HelperSafetyCore/RecoveryJournalFileSystem.hpp>
#include <HelperSafetyCore/RecoveryJournalRecordCodec.hpp>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>

namespace orvella {

class FileRecoveryJournalError : public std::exception {
public:
    enum Case : std::uint8_t { invalidRecordURL };

    explicit FileRecoveryJournalError(Case errorCase) : case_(errorCase) {}
    Case errorCase() const { return case_; }
    const char* what() const noexcept override;
    friend bool operator==(const FileRecoveryJournalError& a, const FileRecoveryJournalError& b) {
        return a.case_ == b.case_;
    }

private:
    Case case_;
};

// Never creates its folder, and never repairs or deletes a bad record: only a later successful mark
// replaces it. Errors are the file system's or, from loadState, the record codec's, unwrapped.
class FileRecoveryJournal final : public RecoveryJournal {
public:
    // Throws FileRecoveryJournalError::invalidRecordURL unless the path is absolute and names a file
    // (its last component is not empty, "." or ".."). Touches nothing on disk.
    explicit FileRecoveryJournal(const std::filesystem::path& recordPath);
    FileRecoveryJournal(const std::filesystem::path& recordPath,
                        std::shared_ptr<RecoveryJournalFileSystem> fileSystem);

    const std::filesystem::path& recordPath() const { return recordPath_; }
    const std::filesystem::path& parentPath() const { return parentPath_; }

    // A missing file means the system owns the fans; any other problem is an error.
    RecoveryJournalState loadState() override;
    void markOverrideMayBeActive(const SessionID& sessionID) override;
    void markAppleOwnershipVerified() override;

private:
    std::filesystem::path makeTemporaryPath() const;
    void persist(const RecoveryJournalState& state);

    std::filesystem::path recordPath_;
    std::filesystem::path parentPath_;
    std::shared_ptr<RecoveryJournalFileSystem> fileSystem_;
    RecoveryJournalRecordCodec codec_;
    std::mutex lock_;
};

} // namespace orvella
