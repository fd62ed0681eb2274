// Loading the record and replacing it: temporary file, flush, rename, folder flush.
#include <HelperSafetyCore/FileRecoveryJournal.hpp>
#include <HelperSafetyCore/POSIXRecoveryJournalFileSystem.hpp>
#include <Platform/UUID/UUID.hpp>

namespace orvella {

const char* FileRecoveryJournalError::what() const noexcept {
    return "recovery journal path must be absolute and name a file";
}

namespace {

// The checks use the path as given, before normalizing: "/a/rec/" has an empty filename and
// throws, and a relative "a/rec" throws. "/a/b/../rec" passes and becomes "/a/rec".
std::filesystem::path validatedRecordPath(const std::filesystem::path& path) {
    const std::string& text = path.native();
    if (text.empty() || text.front() != '/') {
        throw FileRecoveryJournalError{FileRecoveryJournalError::invalidRecordURL};
    }
    const std::filesystem::path name = path.filename();
    if (name.empty() || name == "." || name == "..") {
        throw FileRecoveryJournalError{FileRecoveryJournalError::invalidRecordURL};
    }
    return path.lexically_normal();
}

} // namespace

FileRecoveryJournal::FileRecoveryJournal(const std::filesystem::path& recordPath)
    : FileRecoveryJournal(recordPath, std::make_shared<POSIXRecoveryJournalFileSystem>()) {}

// recordPath_ is declared before parentPath_, so it is initialized first, and the folder is taken
// from the normalized path.
FileRecoveryJournal::FileRecoveryJournal(const std::filesystem::path& recordPath,
                                         std::shared_ptr<RecoveryJournalFileSystem> fileSystem)
    : recordPath_(validatedRecordPath(recordPath)), parentPath_(recordPath_.parent_path()),
      fileSystem_(std::move(fileSystem)) {}

RecoveryJournalState FileRecoveryJournal::loadState() {
    const std::lock_guard guard(lock_);
    // An empty result is treated as a missing record, meaning the system owns the fans; decode
    // errors from the codec propagate as they are.
    const auto bytes = fileSystem_->readFile(recordPath_, RecoveryJournalRecordCodec::recordByteCount);
    if (!bytes) {
        return RecoveryJournalState::appleOwnershipVerified();
    }
    return codec_.decode(*bytes);
}

void FileRecoveryJournal::markOverrideMayBeActive(const SessionID& sessionID) {
    // The state is built before the lock is taken, so the lock covers only the file operations.
    const RecoveryJournalState state = RecoveryJournalState::overrideMayBeActive(sessionID);
    const std::lock_guard guard(lock_);
    persist(state);
}

void FileRecoveryJournal::markAppleOwnershipVerified() {
    const RecoveryJournalState state = RecoveryJournalState::appleOwnershipVerified();
    const std::lock_guard guard(lock_);
    persist(state);
}

std::filesystem::path FileRecoveryJournal::makeTemporaryPath() const {
    // The temporary file sits in the record's own folder, so the rename stays within one
    // directory. The leading dot hides it, and the random UUID keeps leftover or concurrent
    // temporaries from sharing a name.
    return parentPath_ / ("." + recordPath_.filename().string() + "." + UUID::random().uuidString() + ".tmp");
}

void FileRecoveryJournal::persist(const RecoveryJournalState& state) {
    const std::filesystem::path temporary = makeTemporaryPath();
    const RecoveryJournalRecordCodec::Record record = codec_.encode(state);
    try {
        // The flush must come before the rename; otherwise the rename could make visible a record
        // whose bytes are not yet on disk.
        fileSystem_->writeNewFile(record, temporary);
        fileSystem_->synchronizeFile(temporary);
        fileSystem_->replaceItem(recordPath_, temporary);
    } catch (...) {
        // The old record is still in place; the error of the failed step is the one that counts.
        try {
            // A failure to remove the temporary file is swallowed, so that the error of the failed
            // step is the one rethrown.
            fileSystem_->removeFile(temporary);
        } catch (...) {
        }
        // Rethrows the original exception unchanged, so callers see the file system's own error.
        throw;
    }
    // The new record is in place; a failed flush here may only leave it not yet durable.
    fileSystem_->synchronizeDirectory(parentPath_);
}

} // namespace orvella
