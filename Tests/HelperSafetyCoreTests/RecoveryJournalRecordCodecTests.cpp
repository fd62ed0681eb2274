/*
 * Tests RecoveryJournalRecordCodec, which turns a RecoveryJournalState into a fixed 58-byte record
 * and back. The record is 8 magic bytes, a schema byte, a state byte and a 16-byte session,
 * followed by a SHA-256 of those 26 header bytes. Known-answer records fix the exact encoding of
 * both states, and a table fixes which error decode reports for each bad input and in what order.
 * A byte-flip sweep shows that every position is covered by the checksum.
 */
#include <HelperSafetyCore/RecoveryJournalRecordCodec.hpp>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <string>
#include <vector>

namespace orvella::recovery_journal_record_codec_tests {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Error = RecoveryJournalRecordError;

Bytes hex(const std::string& text) {
    Bytes bytes;
    // Reads two hex digits at a time; an odd trailing digit is dropped.
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// The record with its checksum computed over whatever header it is given.
Bytes sealed(Bytes header) {
    // Hashes the header with SHA-256 and appends the 32-byte digest. Resealing a header with bad
    // fields lets it pass the checksum check, so decode goes on to report the field error itself.
    Bytes digest(32);
    unsigned int length = 0;
    EVP_Digest(header.data(), header.size(), digest.data(), &length, EVP_sha256(), nullptr);
    return concat({header, digest});
}

const Bytes magic{'O', 'V', 'R', 'J', 'N', 'L', '1', 0};
const UUID sessionUUID = *UUID::parse("0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9");

// Schema byte 1, state byte 0 or 1, then the session bytes; the trailing hex is the checksum
// expected over that header.
const Bytes appleOwnedRecord = concat(
    {magic, {1, 0}, Bytes(16, 0), hex("3c2e5202290f3f6fa70676b7876f59fe407514d00c7a28728152821e2cec1d09")});
const Bytes overrideRecord =
    concat({magic,
            {1, 1},
            hex("0a1b2c3d4e5f4061827394a5b6c7d8e9"),
            hex("c3d558ba01b034aed3a5706bafa342cad72927aa3261b527ac4997a31e677ccc")});

Bytes encoded(const RecoveryJournalState& state) {
    const auto record = RecoveryJournalRecordCodec{}.encode(state);
    return Bytes(record.begin(), record.end());
}

// Returns the Error that decode throws, or nullopt if decode accepted the bytes; other exception
// types propagate.
std::optional<Error> decodeError(const Bytes& bytes) {
    try {
        RecoveryJournalRecordCodec{}.decode(bytes);
    } catch (const Error& error) {
        return error;
    }
    return std::nullopt;
}

TEST(RecoveryJournalRecordCodecTest, KnownAnswerRecordsForBothStates) {
    EXPECT_EQ(encoded(RecoveryJournalState::appleOwnershipVerified()), appleOwnedRecord);
    EXPECT_EQ(encoded(RecoveryJournalState::overrideMayBeActive(SessionID{sessionUUID})), overrideRecord);

    EXPECT_EQ(RecoveryJournalRecordCodec{}.decode(appleOwnedRecord),
              RecoveryJournalState::appleOwnershipVerified());
    EXPECT_EQ(RecoveryJournalRecordCodec{}.decode(overrideRecord),
              RecoveryJournalState::overrideMayBeActive(SessionID{sessionUUID}));
}

TEST(RecoveryJournalRecordCodecTest, AllZeroSessionIsAValidOverride) {
    // A record built by hand with sealed must match encode byte for byte, which fixes the checksum
    // as covering exactly the 26 header bytes.
    const Bytes record = sealed(concat({magic, {1, 1}, Bytes(16, 0)}));
    EXPECT_EQ(record, encoded(RecoveryJournalState::overrideMayBeActive(SessionID{UUID{}})));
    EXPECT_EQ(RecoveryJournalRecordCodec{}.decode(record),
              RecoveryJournalState::overrideMayBeActive(SessionID{UUID{}}));
}

// The rows fix the order of checks. Length comes first (anything but 58 bytes), then the checksum,
// then magic, then schema, then whether state 0 carries a nonzero session, then the state value.
TEST(RecoveryJournalRecordCodecTest, DecodeErrorsInTheirOrder) {
    Bytes wrongMagic = magic;
    // One magic byte changed, so the magic no longer matches.
    wrongMagic[6] = '2';
    Bytes oneSessionByte(16, 0);
    oneSessionByte[15] = 1;
    struct Row {
        const char* name;
        Bytes bytes;
        Error expected;
    };
    const std::vector<Row> rows{
        {"empty", {}, Error::invalidLengthOf(0)},
        {"57 bytes", Bytes(appleOwnedRecord.begin(), appleOwnedRecord.end() - 1), Error::invalidLengthOf(57)},
        {"59 bytes", concat({appleOwnedRecord, {0}}), Error::invalidLengthOf(59)},
        // Damage is reported as such, before any field is looked at.
        {"wrong magic, stale checksum",
         concat({wrongMagic, Bytes(appleOwnedRecord.begin() + 8, appleOwnedRecord.end())}),
         Error::of(Error::checksumMismatch)},
        {"state 7, stale checksum",
         concat({magic, {1, 7}, Bytes(appleOwnedRecord.begin() + 10, appleOwnedRecord.end())}),
         Error::of(Error::checksumMismatch)},
        {"wrong magic", sealed(concat({wrongMagic, {1, 0}, Bytes(16, 0)})), Error::of(Error::invalidMagic)},
        {"wrong magic and schema", sealed(concat({wrongMagic, {2, 0}, Bytes(16, 0)})),
         Error::of(Error::invalidMagic)},
        {"schema 2", sealed(concat({magic, {2, 0}, Bytes(16, 0)})), Error::unsupportedSchemaOf(2)},
        {"schema 0 with state 9", sealed(concat({magic, {0, 9}, Bytes(16, 0)})),
         Error::unsupportedSchemaOf(0)},
        {"system owned with a session", sealed(concat({magic, {1, 0}, oneSessionByte})),
         Error::of(Error::nonzeroAppleOwnedSession)},
        {"state 2", sealed(concat({magic, {1, 2}, Bytes(16, 0)})), Error::invalidStateOf(2)},
        {"state 255", sealed(concat({magic, {1, 255}, oneSessionByte})), Error::invalidStateOf(255)},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(decodeError(row.bytes), row.expected) << row.name;
    }
}

TEST(RecoveryJournalRecordCodecTest, ChangingAnyOneByteIsAChecksumMismatch) {
    // Flipping the low bit of any one of the 58 bytes, in header or digest, must fail the checksum
    // before any field check.
    for (std::size_t i = 0; i < overrideRecord.size(); ++i) {
        Bytes damaged = overrideRecord;
        damaged[i] ^= 0x01;
        EXPECT_EQ(decodeError(damaged), Error::of(Error::checksumMismatch)) << "byte " << i;
    }
}

} // namespace
} // namespace orvella::recovery_journal_record_codec_tests
