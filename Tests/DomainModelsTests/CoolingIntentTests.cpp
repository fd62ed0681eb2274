/*
 * Tests for CoolingIntent, a value with one case per user request, and for CoolNowDuration.
 * Equality is checked across every pair of cases and, within a case, by payload. Coding is checked
 * for round trips, for the exact JSON shape of one case key holding a payload object, and for
 * which hand-written documents decode and which fail with which error kind. A custom profile
 * carried inside an intent is validated while it is decoded.
 */
#include "CoolingCodingSupport.hpp"

#include <DomainModels/CoolingIntent.hpp>
#include <gtest/gtest.h>
#include <vector>

namespace orvella::cooling_intent_tests {
namespace {

using namespace cooling_testing;

// Every call seeds the same template with the same id and assistance, so two results differ only
// by name.
CustomCoolingProfile namedProfile(std::string_view name) {
    return CustomCoolingProfile::seeded(CoolingProfile::calm, uuidEndingIn(1), name,
                                        CustomCoolingAssistance::predictionAssisted);
}

// Exactly one intent per case. The equality test below depends on no two entries being equal.
std::vector<CoolingIntent> everyCase() {
    return {CoolingIntent::selectProfile(CoolingProfile::balanced),
            CoolingIntent::saveCustomProfile(namedProfile("One")),
            CoolingIntent::selectCustomProfile(uuidEndingIn(2)),
            CoolingIntent::deleteCustomProfile(uuidEndingIn(2)),
            CoolingIntent::beginCoolNow(CoolNowDuration::fifteenMinutes),
            CoolingIntent::stopCoolNow(),
            CoolingIntent::returnToAppleSystem(),
            CoolingIntent::stopMonitoringAndRestore()};
}

TEST(CoolingIntentTest, EqualOnlyForTheSameCaseAndPayload) {
    const auto intents = everyCase();
    // Compares all 64 ordered pairs of the eight intents, which must be equal exactly on the
    // diagonal.
    for (std::size_t i = 0; i < intents.size(); ++i) {
        for (std::size_t j = 0; j < intents.size(); ++j) {
            EXPECT_EQ(intents[i] == intents[j], i == j) << i << " vs " << j;
        }
    }
    EXPECT_NE(CoolingIntent::beginCoolNow(CoolNowDuration::fiveMinutes),
              CoolingIntent::beginCoolNow(CoolNowDuration::tenMinutes));
    EXPECT_NE(CoolingIntent::saveCustomProfile(namedProfile("One")),
              CoolingIntent::saveCustomProfile(namedProfile("Two")));
    EXPECT_NE(CoolingIntent::selectCustomProfile(uuidEndingIn(2)),
              CoolingIntent::selectCustomProfile(uuidEndingIn(3)));
    EXPECT_NE(CoolingIntent::selectProfile(CoolingProfile::calm),
              CoolingIntent::selectProfile(CoolingProfile::custom));
}

TEST(CoolNowDurationTest, RawValuesAreSecondsAndOthersAreRefused) {
    EXPECT_EQ(allCoolNowDurations,
              (std::array{CoolNowDuration::fiveMinutes, CoolNowDuration::tenMinutes,
                          CoolNowDuration::fifteenMinutes, CoolNowDuration::thirtyMinutes}));
    // Raw values are the durations in seconds: 5, 10, 15 and 30 minutes give 300, 600, 900 and
    // 1800.
    const std::uint16_t seconds[] = {300, 600, 900, 1800};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(rawValue(allCoolNowDurations[i]), seconds[i]);
        EXPECT_EQ(coolNowDurationFromRawValue(seconds[i]), allCoolNowDurations[i]);
    }
    // Any other number is refused, including zero, the near miss 301 and the uint16 maximum 65535.
    for (const std::uint16_t other : {0, 60, 301, 3600, 65535}) {
        EXPECT_EQ(coolNowDurationFromRawValue(other), std::nullopt) << other;
    }
}

class CoolingIntentCodingTest : public testing::TestWithParam<Format> {};

TEST_P(CoolingIntentCodingTest, EveryCaseAndDurationRoundTrips) {
    for (const auto& intent : everyCase()) {
        // Streaming the variant index names the failing case.
        EXPECT_EQ(roundTrip(intent, GetParam()), intent) << intent.value.index();
    }
    for (const auto duration : allCoolNowDurations) {
        EXPECT_EQ(roundTrip(CoolingIntent::beginCoolNow(duration), GetParam()),
                  CoolingIntent::beginCoolNow(duration));
    }
}

TEST(CoolingIntentCodingShapeTest, WritesOneCaseKeyHoldingThePayload) {
    // An unlabelled payload is written under "_0", a labelled one such as duration or id under its
    // own name, and a case with no payload as an empty object.
    EXPECT_EQ(encodeJSON(CoolingIntent::selectProfile(CoolingProfile::balanced)),
              R"({"selectProfile":{"_0":"balanced"}})");
    EXPECT_EQ(encodeJSON(CoolingIntent::beginCoolNow(CoolNowDuration::fiveMinutes)),
              R"({"beginCoolNow":{"duration":300}})");
    EXPECT_EQ(encodeJSON(CoolingIntent::stopCoolNow()), R"({"stopCoolNow":{}})");
    // Only the first byte is set to 0xAB, so the id's string form shows that byte first, in
    // uppercase hex, followed by zeros.
    UUID::Bytes bytes{};
    bytes[0] = 0xAB;
    EXPECT_EQ(encodeJSON(CoolingIntent::deleteCustomProfile(UUID(bytes))),
              R"({"deleteCustomProfile":{"id":"AB000000-0000-0000-0000-000000000000"}})");
}

// One decoding expectation; each document sets either expected or failure, never both.
struct IntentDocument {
    const char* json;
    std::optional<CoolingIntent> expected;
    std::optional<DecodingError::Kind> failure;
};

TEST_P(CoolingIntentCodingTest, DecodesTheToleratedFormsAndRefusesTheRest) {
    using K = DecodingError::Kind;
    // Extra keys inside a payload or beside the case key are ignored, and stopCoolNow ignores a
    // duration. A payload that is not an object, no case key, two case keys or a top-level array
    // each give typeMismatch. An unknown raw value gives dataCorrupted, and a missing payload key
    // gives keyNotFound.
    const IntentDocument documents[] = {
        {R"({"beginCoolNow": {"duration": 900}})",
         CoolingIntent::beginCoolNow(CoolNowDuration::fifteenMinutes),
         {}},
        {R"({"beginCoolNow": {"duration": 901}})", {}, K::dataCorrupted},
        {R"({"beginCoolNow": {}})", {}, K::keyNotFound},
        {R"({"beginCoolNow": {"duration": "300"}})", {}, K::typeMismatch},
        {R"({"stopCoolNow": {}})", CoolingIntent::stopCoolNow(), {}},
        {R"({"stopCoolNow": {"duration": 300}})", CoolingIntent::stopCoolNow(), {}},
        {R"({"stopCoolNow": {}, "later": 1})", CoolingIntent::stopCoolNow(), {}},
        {R"({"stopCoolNow": true})", {}, K::typeMismatch},
        {R"({})", {}, K::typeMismatch},
        {R"({"stopCoolNow": {}, "returnToAppleSystem": {}})", {}, K::typeMismatch},
        {R"({"selectProfile": {"_0": "calm"}, "note": "x"})",
         CoolingIntent::selectProfile(CoolingProfile::calm),
         {}},
        {R"({"selectProfile": {"profile": "calm"}})", {}, K::keyNotFound},
        {R"({"selectProfile": {"_0": "Calm"}})", {}, K::dataCorrupted},
        {R"({"selectCustomProfile": {"id": "00000000-0000-0000-0000-0000000000ab"}})",
         CoolingIntent::selectCustomProfile(uuidEndingIn(0xAB)),
         {}},
        {R"(["stopCoolNow"])", {}, K::typeMismatch},
    };
    for (const auto& document : documents) {
        // Each document is read as JSON and then decoded under the parameter format, so the
        // property-list run decodes the same tree.
        const auto tree = readJSON(document.json);
        if (document.expected) {
            EXPECT_EQ(decodeTree<CoolingIntent>(tree, GetParam()), *document.expected) << document.json;
        } else {
            EXPECT_EQ(decodingFailure<CoolingIntent>(tree, GetParam()), document.failure) << document.json;
        }
    }
}

// Zero keys and two keys fail with the same message.
TEST(CoolingIntentCodingShapeTest, NamesTheKeyCountInItsFailure) {
    for (const auto* json : {R"({})", R"({"stopCoolNow": {}, "returnToAppleSystem": {}})"}) {
        try {
            (void)decodeJSON<CoolingIntent>(json);
            ADD_FAILURE() << json;
        } catch (const DecodingError& error) {
            EXPECT_EQ(error.debugDescription(), "Invalid number of keys found, expected one.") << json;
        }
    }
}

// Blanks the saved profile's name inside the encoded tree. Decoding then throws the profile
// validation exception rather than a DecodingError.
TEST(CoolingIntentCodingShapeTest, ASavedProfileIsValidatedOnTheWayIn) {
    auto tree = treeOf(CoolingIntent::saveCustomProfile(namedProfile("One")));
    setKey(member(member(tree, "saveCustomProfile"), "_0"), "name", CodingValue(""));
    EXPECT_THROW((void)decodeTree<CoolingIntent>(tree, Format::json),
                 CustomCoolingProfileValidationException);
}

INSTANTIATE_TEST_SUITE_P(Formats, CoolingIntentCodingTest,
                         testing::Values(Format::json, Format::propertyList), formatName);

} // namespace
} // namespace orvella::cooling_intent_tests
