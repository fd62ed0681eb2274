// Raw values of the journal's file steps and texts of their errors.
#include <HelperSafetyCore/RecoveryJournalFileSystem.hpp>
#include <RuntimePrimitives/RawValueTable.hpp>
#include <utility>

namespace orvella {
// Looks the case up in the shared table, where replaceRecord gives "replaceRecord".
std::string_view rawValue(RecoveryJournalFileOperation operation) {
    return rawValueIn(recoveryJournalFileOperationCases, operation);
}

// The reverse lookup; a string that names no case gives no value.
std::optional<RecoveryJournalFileOperation> recoveryJournalFileOperationFromRaw(std::string_view raw) {
    return caseWithRawValue(recoveryJournalFileOperationCases, raw);
}

// One fixed text per case; the operation, errno and sizes stay in the accessors, not in this text,
// and the final return covers a value outside the enum.
const char* RecoveryJournalFileSystemError::what() const noexcept {
    switch (case_) {
    case system:
        return "recovery journal system call failed";
    case recordTooLarge:
        return "recovery journal file is too large";
    case notRegularFile:
        return "recovery journal path is not a regular file";
    case insecureFileMetadata:
        return "recovery journal file is not private to this user";
    case truncatedRead:
        return "recovery journal file was shorter than its size";
    case changedDuringRead:
        return "recovery journal file grew while it was read";
    case zeroLengthWrite:
        return "recovery journal write made no progress";
    }
    return "recovery journal file error";
}

} // namespace orvella
