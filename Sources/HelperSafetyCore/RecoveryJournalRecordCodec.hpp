// The 58-byte recovery record: magic "OVRJNL1\0", schema 1, state, session UUID, and the SHA-256 of
// those first 26 bytes.
#pragma once

#include <HelperSafetyCore/RecoveryJournalState.hpp>
#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <span>

namespace orvella {

class RecoveryJournalRecordError : public std::exception {
public:
    // In the order decoding checks for them.
    enum Case : std::uint8_t {
        invalidLength,
        checksumMismatch,
        invalidMagic,
        unsupportedSchema,
        nonzeroAppleOwnedSession,
        invalidState,
    };

    static RecoveryJournalRecordError invalidLengthOf(std::int64_t count) {
        return {invalidLength, count, 0};
    }
    static RecoveryJournalRecordError unsupportedSchemaOf(std::uint8_t schema) {
        return {unsupportedSchema, 0, schema};
    }
    static RecoveryJournalRecordError invalidStateOf(std::uint8_t state) { return {invalidState, 0, state}; }
    static RecoveryJournalRecordError of(Case errorCase) { return {errorCase, 0, 0}; }

    Case errorCase() const { return case_; }
    // The byte count received, for invalidLength.
    std::int64_t byteCount() const { return byteCount_; }
    // The schema or state byte found, for unsupportedSchema and invalidState.
    std::uint8_t byte() const { return byte_; }
    const char* what() const noexcept override;

    friend bool operator==(const RecoveryJournalRecordError& a, const RecoveryJournalRecordError& b) {
        return a.case_ == b.case_ && a.byteCount_ == b.byteCount_ && a.byte_ == b.byte_;
    }

private:
    RecoveryJournalRecordError(Case errorCase, std::int64_t byteCount, std::uint8_t byte)
        : case_(errorCase), byteCount_(byteCount), byte_(byte) {}

    Case case_;
    std::int64_t byteCount_;
    std::uint8_t byte_;
};

struct RecoveryJournalRecordCodec {
    static constexpr std::size_t recordByteCount = 58;
    using Record = std::array<std::uint8_t, recordByteCount>;

    Record encode(const RecoveryJournalState& state) const;
    // Strict: never repairs, and checks the checksum before any field, so damage never passes for a
    // field error. Throws RecoveryJournalRecordError.
    RecoveryJournalState decode(std::span<const std::uint8_t> bytes) const;
};

} // namespace orvella
