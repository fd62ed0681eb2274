/*
 * Tests the failure type that the app and the agent exchange: its message is capped at 512
 * user-visible characters when constructed but not when decoded, and equality compares the code
 * plus canonically equivalent messages. The wire names of the rejection and failure-code
 * enumerations are checked against their case tables, both ways and case-sensitively.
 */
#include <AppAgentContracts/AgentFailure.hpp>
#include <AppAgentContracts/CoolingIntentResult.hpp>
#include <Platform/Coding/Coding.hpp>
#include <gtest/gtest.h>
#include <string>

namespace orvella {
namespace {

// Concatenates `count` copies of `piece`; a count of zero gives an empty string.
std::string repeated(std::string_view piece, std::size_t count) {
    std::string result;
    for (std::size_t i = 0; i < count; ++i) {
        result += piece;
    }
    return result;
}

// The cap keeps exactly 512 characters: a 512-character message is unchanged and a 600-character
// one is cut to 512.
TEST(AgentFailureTest, KeepsTheFirst512CharactersOfItsMessage) {
    const AgentFailure exactly(AgentFailure::Code::unavailable, repeated("a", 512));
    EXPECT_EQ(exactly.message(), repeated("a", 512));
    const AgentFailure longer(AgentFailure::Code::unavailable, repeated("a", 600));
    EXPECT_EQ(longer.message(), repeated("a", 512));
    // A letter and a combining acute accent are one character: 512 pairs remain, 1024 code points.
    const AgentFailure accented(AgentFailure::Code::internalFailure, repeated("e\u0301", 600));
    EXPECT_EQ(accented.message(), repeated("e\u0301", 512));
    EXPECT_EQ(accented.code(), AgentFailure::Code::internalFailure);
    // `what()` exposes the same capped text as `message()`.
    EXPECT_STREQ(accented.what(), accented.message().c_str());
}

// Decoding bypasses the cap: 1000 characters stay 1000, and a property-list round trip yields an
// equal failure.
TEST(AgentFailureTest, DecodingKeepsALongMessageWhole) {
    const std::string json = R"({"code": "unavailable", "message": ")" + repeated("m", 1000) + R"("})";
    const auto failure = decodeJSON<AgentFailure>(json);
    EXPECT_EQ(failure.message().size(), 1000u);
    EXPECT_EQ(failure.code(), AgentFailure::Code::unavailable);
    EXPECT_EQ(decodePropertyList<AgentFailure>(encodePropertyList(failure)), failure);
}

// The precomposed accented letter equals the letter followed by a combining accent; a different
// code or a dropped accent makes the failures unequal.
TEST(AgentFailureTest, EqualForTheSameCodeAndEquivalentMessages) {
    const AgentFailure composed(AgentFailure::Code::unavailable, "caf\u00e9");
    EXPECT_EQ(composed, AgentFailure(AgentFailure::Code::unavailable, "cafe\u0301"));
    EXPECT_NE(composed, AgentFailure(AgentFailure::Code::internalFailure, "caf\u00e9"));
    EXPECT_NE(composed, AgentFailure(AgentFailure::Code::unavailable, "cafe"));
}

// Each table entry must match the corresponding `allCoolingIntentRejections` entry, its raw value
// must be the expected name, and parsing that name must return the case.
TEST(WireRawValuesTest, AreTheCaseNamesMatchedExactly) {
    const std::string rejections[] = {"staleRevision", "conflictingIntentID", "notControllable",
                                      "maintenanceInProgress", "invalidForCurrentState"};
    // Asserting the sizes first keeps the index loops from running past either table.
    ASSERT_EQ(coolingIntentRejectionCases.size(), std::size(rejections));
    for (std::size_t i = 0; i < std::size(rejections); ++i) {
        EXPECT_EQ(coolingIntentRejectionCases[i].value, allCoolingIntentRejections[i]);
        EXPECT_EQ(rawValue(coolingIntentRejectionCases[i].value), rejections[i]);
        EXPECT_EQ(coolingIntentRejectionFromRawValue(rejections[i]), coolingIntentRejectionCases[i].value);
    }
    const std::string codes[] = {"incompatibleProtocol", "invalidRequest", "unavailable", "oversizedPayload",
                                 "internalFailure"};
    ASSERT_EQ(agentFailureCodeCases.size(), std::size(codes));
    for (std::size_t i = 0; i < std::size(codes); ++i) {
        EXPECT_EQ(rawValue(agentFailureCodeCases[i].value), codes[i]);
        EXPECT_EQ(agentFailureCodeFromRawValue(codes[i]), agentFailureCodeCases[i].value);
    }
    // Parsing is case-sensitive, and an empty name matches no case.
    EXPECT_EQ(coolingIntentRejectionFromRawValue("StaleRevision"), std::nullopt);
    EXPECT_EQ(agentFailureCodeFromRawValue("Unavailable"), std::nullopt);
    EXPECT_EQ(agentFailureCodeFromRawValue(""), std::nullopt);
}

} // namespace
} // namespace orvella
