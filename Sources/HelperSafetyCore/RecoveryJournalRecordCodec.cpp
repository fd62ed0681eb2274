// Encoding and strict decoding of the recovery record, checksummed with OpenSSL's SHA-256.
#include <HelperSafetyCore/RecoveryJournalRecordCodec.hpp>
#include <algorithm>
#include <memory>
#include <openssl/evp.h>
#include <stdexcept>

namespace orvella {
namespace {

// Layout: bytes 0 to 7 magic, 8 schema, 9 state, 10 to 25 the 16-byte session, 26 to 57 the
// checksum over bytes 0 to 25; the assertion ties this to recordByteCount.
constexpr std::array<std::uint8_t, 8> magic{'O', 'V', 'R', 'J', 'N', 'L', '1', 0};
constexpr std::uint8_t schema = 1;
constexpr std::uint8_t appleOwnedStateByte = 0;
constexpr std::uint8_t overrideStateByte = 1;
constexpr std::size_t schemaOffset = 8;
constexpr std::size_t stateOffset = 9;
constexpr std::size_t sessionOffset = 10;
constexpr std::size_t checksumOffset = 26;
constexpr std::size_t checksumByteCount = 32;
static_assert(checksumOffset + checksumByteCount == RecoveryJournalRecordCodec::recordByteCount);

using Digest = std::array<std::uint8_t, checksumByteCount>;

// Lets unique_ptr free the digest context on every path, the throw included.
struct DigestContextDeleter {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

// Any failed OpenSSL step, or a digest that is not 32 bytes long, throws runtime_error rather than
// RecoveryJournalRecordError, which keeps a hashing fault apart from a bad record.
Digest sha256(std::span<const std::uint8_t> bytes) {
    const std::unique_ptr<EVP_MD_CTX, DigestContextDeleter> context{EVP_MD_CTX_new()};
    Digest digest{};
    unsigned int length = 0;
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1 ||
        EVP_DigestUpdate(context.get(), bytes.data(), bytes.size()) != 1 ||
        EVP_DigestFinal_ex(context.get(), digest.data(), &length) != 1 || length != digest.size()) {
        throw std::runtime_error("SHA-256 of the recovery record failed");
    }
    return digest;
}

} // namespace

// Fixed text per case; the offending byte or count is read through the accessors.
const char* RecoveryJournalRecordError::what() const noexcept {
    switch (case_) {
    case invalidLength:
        return "recovery record has the wrong length";
    case checksumMismatch:
        return "recovery record checksum does not match";
    case invalidMagic:
        return "recovery record magic is wrong";
    case unsupportedSchema:
        return "recovery record schema is not supported";
    case nonzeroAppleOwnedSession:
        return "recovery record names a session while the system owns the fans";
    case invalidState:
        return "recovery record state is unknown";
    }
    return "recovery record is invalid";
}

// The record starts zeroed, so a system-owned record carries zero session bytes, as decode
// demands; the checksum is taken last, over bytes 0 to 25.
RecoveryJournalRecordCodec::Record
RecoveryJournalRecordCodec::encode(const RecoveryJournalState& state) const {
    Record record{};
    std::copy(magic.begin(), magic.end(), record.begin());
    record[schemaOffset] = schema;
    if (const auto* override = std::get_if<RecoveryJournalState::OverrideMayBeActive>(&state.value)) {
        record[stateOffset] = overrideStateByte;
        const UUID::Bytes& session = override->sessionID.rawValue().bytes();
        std::copy(session.begin(), session.end(), record.begin() + sessionOffset);
    } else {
        record[stateOffset] = appleOwnedStateByte;
    }
    const Digest digest = sha256(std::span{record}.first(checksumOffset));
    std::copy(digest.begin(), digest.end(), record.begin() + checksumOffset);
    return record;
}

// Length comes before hashing: 57 bytes throws invalidLength carrying 57, and only then are
// checksum, magic, schema and state checked, in that order.
RecoveryJournalState RecoveryJournalRecordCodec::decode(std::span<const std::uint8_t> bytes) const {
    if (bytes.size() != recordByteCount) {
        throw RecoveryJournalRecordError::invalidLengthOf(static_cast<std::int64_t>(bytes.size()));
    }
    const Digest digest = sha256(bytes.first(checksumOffset));
    if (!std::equal(digest.begin(), digest.end(), bytes.begin() + checksumOffset)) {
        throw RecoveryJournalRecordError::of(RecoveryJournalRecordError::checksumMismatch);
    }
    if (!std::equal(magic.begin(), magic.end(), bytes.begin())) {
        throw RecoveryJournalRecordError::of(RecoveryJournalRecordError::invalidMagic);
    }
    if (bytes[schemaOffset] != schema) {
        throw RecoveryJournalRecordError::unsupportedSchemaOf(bytes[schemaOffset]);
    }
    // Bytes 10 to 25, read only after the checksum has matched.
    const auto session = bytes.subspan(sessionOffset, sizeof(UUID::Bytes));
    switch (bytes[stateOffset]) {
    case overrideStateByte: {
        // Any identifier is a valid session, the all-zero one included.
        UUID::Bytes uuid{};
        std::copy(session.begin(), session.end(), uuid.begin());
        return RecoveryJournalState::overrideMayBeActive(SessionID{UUID{uuid}});
    }
    case appleOwnedStateByte:
        // A system-owned record with any nonzero session byte is refused rather than ignored, so
        // the encoding stays one-to-one.
        if (std::any_of(session.begin(), session.end(), [](std::uint8_t byte) { return byte != 0; })) {
            throw RecoveryJournalRecordError::of(RecoveryJournalRecordError::nonzeroAppleOwnedSession);
        }
        return RecoveryJournalState::appleOwnershipVerified();
    // Any other state byte, 2 for instance, throws invalidState carrying that byte.
    default:
        throw RecoveryJournalRecordError::invalidStateOf(bytes[stateOffset]);
    }
}

} // namespace orvella
