/*
 * Tests the UUID value type: parsing the hyphenated 36-character form in either case into 16 bytes
 * kept in textual order, writing them back in upper case, refusing malformed text, generating
 * random version-4 identifiers, a nil default, and ordering by bytes. The random test also stores
 * values in an unordered_set, so UUID needs a hash.
 */
#include <Platform/UUID/UUID.hpp>
#include <gtest/gtest.h>
#include <string>
#include <unordered_set>

namespace orvella {
namespace {

TEST(UUIDTest, ParsesEitherCaseAndWritesUpperCaseInTextualByteOrder) {
    const auto uuid = UUID::parse("00112233-4455-6677-8899-aabbccddeeff");
    ASSERT_TRUE(uuid.has_value());
    const UUID::Bytes expected{0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                               0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
    EXPECT_EQ(uuid->bytes(), expected);
    EXPECT_EQ(uuid->uuidString(), "00112233-4455-6677-8899-AABBCCDDEEFF");
    EXPECT_EQ(UUID::parse("00112233-4455-6677-8899-AABBCCDDEEFF"), uuid);
}

// A wrong length, separator or hyphen position, a non-hex digit, a brace, or missing hyphens must
// each give no value.
TEST(UUIDTest, RefusesMalformedText) {
    for (const std::string text :
         {"", "00112233-4455-6677-8899-aabbccddeef", "00112233-4455-6677-8899-aabbccddeeff0",
          "00112233+4455-6677-8899-aabbccddeeff", "0011223-34455-6677-8899-aabbccddeeff",
          "00112233-4455-6677-8899-aabbccddeegf", "{0112233-4455-6677-8899-aabbccddeeff",
          "001122334455667788990aabbccddeeff00"}) {
        EXPECT_FALSE(UUID::parse(text).has_value()) << text;
    }
}

TEST(UUIDTest, RandomIdentifiersAreVersionFourAndDistinct) {
    std::unordered_set<UUID> seen;
    for (int i = 0; i < 64; ++i) {
        const UUID uuid = UUID::random();
        // The version sits in the high nibble of byte 6 and the variant in the top two bits of
        // byte 8, which must be binary 10.
        EXPECT_EQ(uuid.bytes()[6] >> 4, 4);
        EXPECT_EQ(uuid.bytes()[8] & 0xC0, 0x80);
        EXPECT_EQ(UUID::parse(uuid.uuidString()), uuid);
        // 64 draws must not repeat.
        EXPECT_TRUE(seen.insert(uuid).second);
    }
}

TEST(UUIDTest, DefaultIsNilAndOrderFollowsBytes) {
    EXPECT_EQ(UUID{}.uuidString(), "00000000-0000-0000-0000-000000000000");
    UUID::Bytes low{};
    UUID::Bytes high{};
    low[15] = 0xFF;
    high[0] = 0x01;
    // Comparison starts at byte 0, so high's 0x01 there outweighs low's 0xFF in byte 15.
    EXPECT_LT(UUID{low}, UUID{high});
}

} // namespace
} // namespace orvella
