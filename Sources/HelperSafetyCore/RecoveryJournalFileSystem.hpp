// The journal's port to the file system: six steps, each failing with the step and errno it met.
#pragma once

#include <RuntimePrimitives/RawValueTable.hpp>
#include <array>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace orvella {

// Raw values are the case names.
enum class RecoveryJournalFileOperation : std::uint8_t {
    openForRead,
    inspectFile,
    readFile,
    createTemporary,
    writeTemporary,
    synchronizeTemporary,
    replaceRecord,
    synchronizeParent,
    removeTemporary,
    closeFile,
};

inline constexpr EnumCaseTable<RecoveryJournalFileOperation, std::string_view, 10>
    recoveryJournalFileOperationCases{{
        {RecoveryJournalFileOperation::openForRead, "openForRead"},
        {RecoveryJournalFileOperation::inspectFile, "inspectFile"},
        {RecoveryJournalFileOperation::readFile, "readFile"},
        {RecoveryJournalFileOperation::createTemporary, "createTemporary"},
        {RecoveryJournalFileOperation::writeTemporary, "writeTemporary"},
        {RecoveryJournalFileOperation::synchronizeTemporary, "synchronizeTemporary"},
        {RecoveryJournalFileOperation::replaceRecord, "replaceRecord"},
        {RecoveryJournalFileOperation::synchronizeParent, "synchronizeParent"},
        {RecoveryJournalFileOperation::removeTemporary, "removeTemporary"},
        {RecoveryJournalFileOperation::closeFile, "closeFile"},
    }};
static_assert(listsEveryCaseOnce(recoveryJournalFileOperationCases));
inline constexpr std::array<RecoveryJournalFileOperation, 10> allRecoveryJournalFileOperations =
    allCasesIn(recoveryJournalFileOperationCases);

std::string_view rawValue(RecoveryJournalFileOperation operation);
std::optional<RecoveryJournalFileOperation> recoveryJournalFileOperationFromRaw(std::string_view raw);

class RecoveryJournalFileSystemError : public std::exception {
public:
    enum Case : std::uint8_t {
        // A system call failed: operation() and code() say which and why.
        system,
        // The file is larger than the caller allows: actual() and maximum().
        recordTooLarge,
        notRegularFile,
        // Owner, link count or permission bits are not those of a private file of this user.
        insecureFileMetadata,
        // Fewer bytes than the file's size, or a negative size.
        truncatedRead,
        // More bytes than the file's size.
        changedDuringRead,
        zeroLengthWrite,
    };

    static RecoveryJournalFileSystemError systemCall(RecoveryJournalFileOperation operation,
                                                     std::int32_t code) {
        return {system, operation, code, 0, 0};
    }
    static RecoveryJournalFileSystemError recordTooLargeOf(std::int64_t actual, std::int64_t maximum) {
        return {recordTooLarge, RecoveryJournalFileOperation::readFile, 0, actual, maximum};
    }
    // For the cases without payload.
    static RecoveryJournalFileSystemError of(Case errorCase) {
        return {errorCase, RecoveryJournalFileOperation::readFile, 0, 0, 0};
    }

    Case errorCase() const { return case_; }
    RecoveryJournalFileOperation operation() const { return operation_; }
    std::int32_t code() const { return code_; }
    std::int64_t actual() const { return actual_; }
    std::int64_t maximum() const { return maximum_; }
    const char* what() const noexcept override;

    friend bool operator==(const RecoveryJournalFileSystemError& a, const RecoveryJournalFileSystemError& b) {
        if (a.case_ != b.case_) {
            return false;
        }
        switch (a.case_) {
        case system:
            return a.operation_ == b.operation_ && a.code_ == b.code_;
        case recordTooLarge:
            return a.actual_ == b.actual_ && a.maximum_ == b.maximum_;
        default:
            return true;
        }
    }

private:
    RecoveryJournalFileSystemError(Case errorCase, RecoveryJournalFileOperation operation, std::int32_t code,
                                   std::int64_t actual, std::int64_t maximum)
        : case_(errorCase), operation_(operation), code_(code), actual_(actual), maximum_(maximum) {}

    Case case_;
    RecoveryJournalFileOperation operation_;
    std::int32_t code_;
    std::int64_t actual_;
    std::int64_t maximum_;
};

// Every operation throws RecoveryJournalFileSystemError.
class RecoveryJournalFileSystem {
public:
    virtual ~RecoveryJournalFileSystem() = default;

    // No value when nothing exists at the path.
    virtual std::optional<std::vector<std::uint8_t>> readFile(const std::filesystem::path& path,
                                                              std::int64_t maximumByteCount) = 0;
    // Creates the file, which must not exist yet, owner read and write only.
    virtual void writeNewFile(std::span<const std::uint8_t> data, const std::filesystem::path& path) = 0;
    virtual void synchronizeFile(const std::filesystem::path& path) = 0;
    // Renames source over destination.
    virtual void replaceItem(const std::filesystem::path& destination,
                             const std::filesystem::path& source) = 0;
    virtual void synchronizeDirectory(const std::filesystem::path& path) = 0;
    // A file that is already gone counts as removed.
    virtual void removeFile(const std::filesystem::path& path) = 0;
};

} // namespace orvella
