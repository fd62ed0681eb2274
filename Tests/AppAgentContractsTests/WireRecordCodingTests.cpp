/*
 * Tests for the JSON and property-list coding of agent requests, responses, intent outcomes and
 * wire envelopes. Enum-like records encode as an object with one key naming the case. Responses
 * whose case carries a value nest it under "_0". Round trips check both formats. Exact JSON
 * strings pin the textual form. Rows of malformed documents state the DecodingError kind and
 * coding path each must raise. failureOf turns a thrown DecodingError into a plain record, so a
 * row can expect either a decoded value or a failure and compare it field by field.
 */
#include <AppAgentContracts/AgentRequest.hpp>
#include <AppAgentContracts/AgentResponse.hpp>
#include <AppAgentContracts/WireEnvelope.hpp>
#include <Platform/Coding/Coding.hpp>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace orvella {
namespace {

// Fixed identifiers, so encoded text can be compared exactly. The envelope test writes requestID
// in both upper and lower case and expects the same value.
const UUID requestID = *UUID::parse("0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9");
const UUID intentID = *UUID::parse("00112233-4455-6677-8899-AABBCCDDEEFF");

// A control state with every field shown here set, so an intentResult round trip must carry enums,
// a fraction and a list of reason codes.
CoolingControlState controlState() {
    return CoolingControlState{
        CoolingControlState::Fields{.preferenceRevision = 7,
                                    .requestedProfile = CoolingProfile::calm,
                                    .effectiveProfile = CoolingProfile::appleSystem,
                                    .phase = CoolingControlPhase::shadowOnly,
                                    .helperStatus = HelperProvisioningStatus::notRegistered,
                                    .evaluatedDemand = 0.25,
                                    .reasonCodes = {"monitoring_only"}}};
}

// The document as the decoder reads it: JSON text keeps the tables readable; property lists carry the
// same tree (the wire codec's tests cover the bytes).
template <class T> T decoded(std::string_view json) {
    return decodeJSON<T>(json);
}

// path is the dot-joined coding path, such as "dashboard.historyLimit", and is empty when the
// error is at the root.
struct DecodingFailure {
    DecodingError::Kind kind;
    std::string path;
    std::string description; // checked when not empty
};

// Returns nullopt when decoding succeeds; any exception other than DecodingError escapes and fails
// the test.
template <class T> std::optional<DecodingFailure> failureOf(std::string_view json) {
    try {
        decoded<T>(json);
    } catch (const DecodingError& error) {
        return DecodingFailure{error.kind(), error.codingPathString(), error.debugDescription()};
    }
    return std::nullopt;
}

constexpr auto typeMismatch = DecodingError::Kind::typeMismatch;
constexpr auto keyNotFound = DecodingError::Kind::keyNotFound;
constexpr auto dataCorrupted = DecodingError::Kind::dataCorrupted;
// Message expected when an enum object has zero or several recognised case keys. Unknown keys are
// not counted, as the "unknown key beside a case" row shows.
const std::string invalidKeyCount = "Invalid number of keys found, expected one.";

// 18446744073709551615 is the largest unsigned 64-bit value, so expectedRevision must keep all 64
// bits; dashboard(-5) checks that a negative limit survives encoding.
TEST(AgentRequestCodingTest, EveryCaseRoundTripsInBothFormats) {
    const std::vector<AgentRequest> requests{
        AgentRequest::dashboard(600), AgentRequest::dashboard(-5), AgentRequest::health(),
        AgentRequest::deleteHistory(),
        AgentRequest::submitIntent(intentID, 18446744073709551615u,
                                   CoolingIntent::beginCoolNow(CoolNowDuration::tenMinutes))};
    for (const auto& request : requests) {
        EXPECT_EQ(decodeJSON<AgentRequest>(encodeJSON(request)), request) << encodeJSON(request);
        EXPECT_EQ(decodePropertyList<AgentRequest>(encodePropertyList(request)), request)
            << encodeJSON(request);
    }
    // A case without a payload still encodes as an empty object, and tenMinutes is written as the
    // number 600.
    EXPECT_EQ(encodeJSON(requests[2]), R"({"health":{}})");
    EXPECT_EQ(
        encodeJSON(requests[4]),
        R"({"submitIntent":{"intentID":"00112233-4455-6677-8899-AABBCCDDEEFF","expectedRevision":18446744073709551615,)"
        R"("intent":{"beginCoolNow":{"duration":600}}}})");
}

// Decoding ignores unknown keys and the contents of an empty payload. historyLimit must be a
// number that fits a signed 64-bit integer, so 2^63 is dataCorrupted. expectedRevision is
// unsigned, so -1 is dataCorrupted. Identifiers are read in either letter case.
TEST(AgentRequestCodingTest, ReadsOnlyTheCaseKeysAndTheirPayloads) {
    struct Row {
        const char* name;
        const char* json;
        std::optional<AgentRequest> expected;
        std::optional<DecodingFailure> failure;
    };
    const std::vector<Row> rows{
        {"two case keys",
         R"({"health": {}, "deleteHistory": {}})",
         {},
         DecodingFailure{typeMismatch, "", invalidKeyCount}},
        {"no key", R"({})", {}, DecodingFailure{typeMismatch, "", invalidKeyCount}},
        {"only an unknown key", R"({"ping": {}})", {}, DecodingFailure{typeMismatch, "", invalidKeyCount}},
        {"unknown key beside a case", R"({"health": {}, "ping": 1})", AgentRequest::health(), {}},
        {"contents of an empty payload", R"({"health": {"x": 1}})", AgentRequest::health(), {}},
        {"payload not an object", R"({"health": "x"})", {}, DecodingFailure{typeMismatch, "health", ""}},
        {"not an object", R"(["health"])", {}, DecodingFailure{typeMismatch, "", ""}},
        {"missing limit", R"({"dashboard": {}})", {}, DecodingFailure{keyNotFound, "dashboard", ""}},
        {"negative limit kept", R"({"dashboard": {"historyLimit": -5}})", AgentRequest::dashboard(-5), {}},
        {"limit beyond 64 bits",
         R"({"dashboard": {"historyLimit": 9223372036854775808}})",
         {},
         DecodingFailure{dataCorrupted, "dashboard.historyLimit", ""}},
        {"limit as text",
         R"({"dashboard": {"historyLimit": "600"}})",
         {},
         DecodingFailure{typeMismatch, "dashboard.historyLimit", ""}},
        {"revision below zero",
         R"({"submitIntent": {"intentID": "00112233-4455-6677-8899-AABBCCDDEEFF", "expectedRevision": -1, "intent": {"stopCoolNow": {}}}})",
         {},
         DecodingFailure{dataCorrupted, "submitIntent.expectedRevision", ""}},
        {"lower-case intent identifier",
         R"({"submitIntent": {"intentID": "00112233-4455-6677-8899-aabbccddeeff", "expectedRevision": 3, "intent": {"stopCoolNow": {}}}})",
         AgentRequest::submitIntent(intentID, 3, CoolingIntent::stopCoolNow()),
         {}},
        {"intent with two cases",
         R"({"submitIntent": {"intentID": "00112233-4455-6677-8899-AABBCCDDEEFF", "expectedRevision": 3, "intent": {"stopCoolNow": {}, "returnToAppleSystem": {}}}})",
         {},
         DecodingFailure{typeMismatch, "submitIntent.intent", invalidKeyCount}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto failure = failureOf<AgentRequest>(row.json);
        // A success row must raise no error; it is then decoded a second time to compare the
        // value.
        if (row.expected) {
            ASSERT_FALSE(failure) << failure->description;
            EXPECT_EQ(decoded<AgentRequest>(row.json), *row.expected);
            continue;
        }
        // A failure row must match kind and path exactly; the message is compared only when the
        // row gives one.
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->kind, row.failure->kind) << failure->description;
        EXPECT_EQ(failure->path, row.failure->path);
        if (!row.failure->description.empty()) {
            EXPECT_EQ(failure->description, row.failure->description);
        }
    }
}

// Exact strings are checked for the health, historyDeleted and failure cases. Enum raw values are
// written as their case names, such as "internalFailure", and ProtocolVersion::current encodes
// here as major 4, minor 0.
TEST(AgentResponseCodingTest, EveryCaseRoundTripsWithItsPayloadUnderTheUnlabelledKey) {
    const std::vector<AgentResponse> responses{
        AgentResponse::health(AgentHealth{ProtocolVersion::current, "starting", 0}),
        AgentResponse::historyDeleted(),
        AgentResponse::intentResult(CoolingIntentResult{
            intentID, CoolingIntentOutcome::rejected(CoolingIntentRejection::staleRevision), 12,
            controlState()}),
        AgentResponse::intentResult(
            CoolingIntentResult{intentID, CoolingIntentOutcome::accepted(), 13, controlState()}),
        AgentResponse::failure(
            AgentFailure(AgentFailure::Code::internalFailure, "Could not delete local history")),
    };
    for (const auto& response : responses) {
        EXPECT_EQ(decodeJSON<AgentResponse>(encodeJSON(response)), response) << encodeJSON(response);
        EXPECT_EQ(decodePropertyList<AgentResponse>(encodePropertyList(response)), response)
            << encodeJSON(response);
    }
    EXPECT_EQ(
        encodeJSON(responses[0]),
        R"({"health":{"_0":{"protocolVersion":{"major":4,"minor":0},"state":"starting","latestRevision":0}}})");
    EXPECT_EQ(encodeJSON(responses[1]), R"({"historyDeleted":{}})");
    EXPECT_EQ(encodeJSON(responses[4]),
              R"({"failure":{"_0":{"code":"internalFailure","message":"Could not delete local history"}}})");
    // The intent results embed the control state, whose full text is not pinned, so only the
    // outcome fragment is searched for.
    const std::string rejected = encodeJSON(responses[2]);
    EXPECT_NE(rejected.find(R"("outcome":{"rejected":{"reason":"staleRevision"}})"), std::string::npos)
        << rejected;
    const std::string accepted = encodeJSON(responses[3]);
    EXPECT_NE(accepted.find(R"("outcome":{"accepted":{}})"), std::string::npos) << accepted;
}

// Outcomes are decoded on their own. Raw values are case-sensitive, so "StaleRevision" is
// dataCorrupted. Paths are compared only when the row gives one, which leaves the root-level
// keyNotFound path unchecked here.
TEST(AgentResponseCodingTest, RefusesMissingFieldsAndUnknownRawValues) {
    struct Row {
        const char* name;
        const char* json;
        DecodingFailure failure;
    };
    const std::vector<Row> rows{
        {"outcome without reason", R"({"rejected": {}})", {keyNotFound, "", ""}},
        {"unknown reason",
         R"({"rejected": {"reason": "StaleRevision"}})",
         {dataCorrupted, "rejected.reason", ""}},
        {"two outcomes",
         R"({"accepted": {}, "rejected": {"reason": "staleRevision"}})",
         {typeMismatch, "", invalidKeyCount}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto failure = failureOf<CoolingIntentOutcome>(row.json);
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->kind, row.failure.kind) << failure->description;
        if (!row.failure.path.empty()) {
            EXPECT_EQ(failure->path, row.failure.path);
        }
        if (!row.failure.description.empty()) {
            EXPECT_EQ(failure->description, row.failure.description);
        }
    }
    EXPECT_EQ(decoded<CoolingIntentOutcome>(R"({"accepted": {}})"), CoolingIntentOutcome::accepted());

    // Response rows always compare the path, which runs through "_0" into the nested value; a case
    // key with an empty object lacks that "_0" value and fails as keyNotFound.
    const std::vector<Row> responseRows{
        {"health without state",
         R"({"health": {"_0": {"protocolVersion": {"major": 4, "minor": 0}, "latestRevision": 1}}})",
         {keyNotFound, "health._0", ""}},
        {"failure with unknown code",
         R"({"failure": {"_0": {"code": "Unavailable", "message": "x"}}})",
         {dataCorrupted, "failure._0.code", ""}},
        {"failure code as number",
         R"({"failure": {"_0": {"code": 2, "message": "x"}}})",
         {typeMismatch, "failure._0.code", ""}},
        {"payload without its value", R"({"intentResult": {}})", {keyNotFound, "intentResult", ""}},
    };
    // The path is compared even when empty, unlike the outcome rows above.
    for (const auto& row : responseRows) {
        SCOPED_TRACE(row.name);
        const auto failure = failureOf<AgentResponse>(row.json);
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->kind, row.failure.kind) << failure->description;
        EXPECT_EQ(failure->path, row.failure.path);
    }
}

// The envelope decodes regardless of compatibility: a 5.0 version is read and only isCompatible
// rejects it, while 4.7 is both read and compatible. Extra keys are ignored. Both version numbers
// are required, and each must fit an unsigned 16-bit integer, so 65540 and -1 fail. The identifier
// must be 36 hyphenated characters, and a missing payload fails at the root.
TEST(WireEnvelopeCodingTest, ReadsVersionAndIdentifierStrictlyAndIgnoresOtherKeys) {
    const auto envelope = [](std::string_view version, std::string_view id) {
        return std::string(R"({"extra": true, "version": )") + std::string(version) + R"(, "requestID": ")" +
               std::string(id) + R"(", "payload": {"health": {}}})";
    };
    const std::string upper = "0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9";
    const std::string lower = "0a1b2c3d-4e5f-4061-8273-94a5b6c7d8e9";

    // The lower-case identifier decodes to the same requestID the upper-case constant parsed to.
    const auto minor7 = decoded<WireEnvelope<AgentRequest>>(envelope(R"({"major": 4, "minor": 7})", lower));
    EXPECT_EQ(minor7.version, (ProtocolVersion{4, 7}));
    EXPECT_TRUE(minor7.version.isCompatible(ProtocolVersion::current));
    EXPECT_EQ(minor7.requestID, requestID);
    // Compatible, yet not equal: the minor number is carried.
    EXPECT_NE(minor7,
              (WireEnvelope<AgentRequest>{ProtocolVersion::current, requestID, AgentRequest::health()}));
    const auto major5 = decoded<WireEnvelope<AgentRequest>>(envelope(R"({"major": 5, "minor": 0})", upper));
    EXPECT_FALSE(major5.version.isCompatible(ProtocolVersion::current));

    struct Row {
        const char* name;
        std::string json;
        DecodingFailure failure;
    };
    const std::vector<Row> rows{
        {"no minor", envelope(R"({"major": 4})", upper), {keyNotFound, "version", ""}},
        {"major beyond 16 bits",
         envelope(R"({"major": 65540, "minor": 0})", upper),
         {dataCorrupted, "version.major", ""}},
        {"negative minor",
         envelope(R"({"major": 4, "minor": -1})", upper),
         {dataCorrupted, "version.minor", ""}},
        {"identifier without hyphens",
         envelope(R"({"major": 4, "minor": 0})", "0A1B2C3D4E5F4061827394A5B6C7D8E9"),
         {dataCorrupted, "requestID", ""}},
        {"identifier too short",
         envelope(R"({"major": 4, "minor": 0})", upper.substr(1)),
         {dataCorrupted, "requestID", ""}},
        {"no payload",
         R"({"version": {"major": 4, "minor": 0}, "requestID": ")" + upper + R"("})",
         {keyNotFound, "", ""}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto failure = failureOf<WireEnvelope<AgentRequest>>(row.json);
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->kind, row.failure.kind) << failure->description;
        EXPECT_EQ(failure->path, row.failure.path);
    }
}

} // namespace
} // namespace orvella
