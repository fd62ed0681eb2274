/*
 * Checks ReasonDigest::ofReasonCodes against fixed expected sums: the codes are joined with NUL
 * bytes and hashed, only the first sixteen codes count, and each code is cut to 120 characters
 * before hashing. hex renders a digest as lowercase text so it can be compared with those sums.
 */
#include <FanControlContracts/ReasonDigest.hpp>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace orvella::reason_code_digest_tests {
namespace {

// Each byte becomes two lowercase hex digits, high nibble first, so 32 bytes give 64 characters.
std::string hex(const ReasonDigest& digest) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (const std::uint8_t byte : digest.bytes()) {
        text.push_back(digits[byte >> 4]);
        text.push_back(digits[byte & 0x0F]);
    }
    return text;
}

ReasonDigest digestOf(const std::vector<std::string>& codes) {
    return ReasonDigest::ofReasonCodes(codes);
}

// Expected values are SHA-256 sums computed independently of this code.
TEST(ReasonCodeDigestTest, HashesTheNulJoinedCodes) {
    EXPECT_EQ(hex(digestOf({})), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(hex(digestOf({"thermal_pressure_high", "cool_now_active"})),
              "4c447cb1bb9b31f89cc07b08ecfd7ff317584bd708b984ef5df0cc2ae3f88305");
    // A single code holding x, NUL, y hashes like the two codes x and y, so the joiner is one NUL
    // byte; the following check shows the joiner is not empty.
    EXPECT_EQ(digestOf({"x", "y"}), digestOf({std::string{"x\0y", 3}}));
    EXPECT_NE(digestOf({"x", "y"}), digestOf({"xy"}));
}

TEST(ReasonCodeDigestTest, TakesSixteenCodesCutToOneHundredTwentyCharacters) {
    std::vector<std::string> sixteen;
    for (int i = 0; i < 16; ++i) {
        sixteen.push_back("code_" + std::to_string(i));
    }
    auto seventeen = sixteen;
    seventeen.push_back("ignored");
    // A seventeenth code changes nothing while removing the sixteenth does, so the limit is
    // exactly sixteen.
    EXPECT_EQ(digestOf(sixteen), digestOf(seventeen));
    auto fifteen = sixteen;
    fifteen.pop_back();
    EXPECT_NE(digestOf(sixteen), digestOf(fifteen));

    // "e" + combining acute accent is one character of three bytes: the cut counts characters.
    std::string accented120;
    for (int i = 0; i < 120; ++i) {
        accented120 += "e\xCC\x81";
    }
    // The 120 accented characters span 360 bytes, and the 30 added characters must all be cut
    // away.
    const std::string accented130 = accented120 + std::string(30, 'x');
    EXPECT_EQ(hex(digestOf({accented130})),
              "1bff1a4a55243d1e2db58abc145057ba731da4a5a15eec873e970d32e4328b30");
    // Dropping the last three bytes removes one whole character and leaves 119; that digest
    // differs, so the cut keeps all 120 characters rather than fewer.
    EXPECT_NE(digestOf({accented120.substr(0, accented120.size() - 3)}), digestOf({accented130}));
}

} // namespace
} // namespace orvella::reason_code_digest_tests
