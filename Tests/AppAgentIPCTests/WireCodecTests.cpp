/*
 * Checks how the codec refuses input, what error each refusal carries, and the byte budgets in
 * both directions. requestError and responseError run one decode and turn a thrown WireCodecError
 * into a value, so each expectation compares an optional error, where nullopt means the bytes
 * decoded. Most inputs are written as JSON text through envelopeJSON and turned into binary
 * property lists, so each case changes one field of an otherwise valid envelope. paddedTo builds
 * envelopes of an exact byte length to probe the limits on both sides.
 */
#include "WireTestSupport.hpp"

#include <AppAgentContracts/XPCWireBudget.hpp>
#include <AppAgentIPC/WireCodec.hpp>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace orvella {
namespace {

using namespace wire_testing;

// Only WireCodecError is caught, so any other exception leaves the helper and fails the test. The
// decoded value is discarded because only acceptance matters here.
std::optional<WireCodecError> requestError(const std::vector<std::uint8_t>& bytes) {
    try {
        WireCodec{}.decodeRequest(bytes);
    } catch (const WireCodecError& error) {
        return error;
    }
    return std::nullopt;
}

std::optional<WireCodecError> responseError(const std::vector<std::uint8_t>& bytes) {
    try {
        WireCodec{}.decodeResponse(bytes);
    } catch (const WireCodecError& error) {
        return error;
    }
    return std::nullopt;
}

// health is a valid request payload but not a valid response payload, which lets the response test
// use it as a case sent in the wrong direction.
const std::string health = R"({"health": {}})";
const std::string stopCoolNow =
    R"({"submitIntent": {"intentID": "00112233-4455-6677-8899-AABBCCDDEEFF", "expectedRevision": 3, "intent": {"stopCoolNow": {}}}})";

TEST(WireCodecTest, RefusesMalformedRequestsWithTheirError) {
    const auto malformed = WireCodecError::malformedPayload();
    const auto incompatible = WireCodecError::incompatibleProtocol();
    struct Row {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::optional<WireCodecError> error; // none: decodes
    };
    // The rows cover the version rule: a major of 4 is accepted whatever the minor, and any other
    // major is incompatible. They also cover shape (exactly one known case key, unknown keys
    // ignored at every level), identifier spelling and integer ranges. The value 65540 is 65536 +
    // 4, so truncating it to 16 bits would read as major 4; the row expects malformed instead. The
    // limit 9223372036854775808 is 2^63, one above the largest signed 64-bit value.
    const std::vector<Row> rows{
        {"current version", propertyList(envelopeJSON(health)), std::nullopt},
        {"later minor version", propertyList(envelopeJSON(health, R"({"major": 4, "minor": 7})")),
         std::nullopt},
        {"earlier major version", propertyList(envelopeJSON(health, R"({"major": 3, "minor": 9})")),
         incompatible},
        {"later major version", propertyList(envelopeJSON(health, R"({"major": 5, "minor": 0})")),
         incompatible},
        {"version without minor", propertyList(envelopeJSON(health, R"({"major": 4})")), malformed},
        {"major wider than 16 bits", propertyList(envelopeJSON(health, R"({"major": 65540, "minor": 0})")),
         malformed},
        {"two case keys", propertyList(envelopeJSON(R"({"health": {}, "deleteHistory": {}})")), malformed},
        {"no case key", propertyList(envelopeJSON(R"({"ping": {}})")), malformed},
        {"unknown keys everywhere",
         propertyList(
             R"({"trace": 1, "version": {"major": 4, "minor": 0, "patch": 2}, "requestID": )"
             R"("0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9", "payload": {"health": {"x": 1}, "ping": 2}})"),
         std::nullopt},
        {"lower-case identifier",
         propertyList(envelopeJSON(health, R"({"major": 4, "minor": 0})",
                                   R"("0a1b2c3d-4e5f-4061-8273-94a5b6c7d8e9")")),
         std::nullopt},
        {"identifier with braces",
         propertyList(envelopeJSON(health, R"({"major": 4, "minor": 0})",
                                   R"("{0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9}")")),
         malformed},
        {"identifier as data", propertyList(envelopeJSON(health, R"({"major": 4, "minor": 0})", "4")),
         malformed},
        {"limit wider than 64 bits",
         propertyList(envelopeJSON(R"({"dashboard": {"historyLimit": 9223372036854775808}})")), malformed},
        {"intent submission", propertyList(envelopeJSON(stopCoolNow)), std::nullopt},
        {"negative revision",
         propertyList(envelopeJSON(
             R"({"submitIntent": {"intentID": "00112233-4455-6677-8899-AABBCCDDEEFF", "expectedRevision": -1, "intent": {"stopCoolNow": {}}}})")),
         malformed},
        // The record's own rules count as malformed too: a custom profile needs a name.
        {"profile without a name",
         propertyList(envelopeJSON(
             R"({"submitIntent": {"intentID": "00112233-4455-6677-8899-AABBCCDDEEFF", "expectedRevision": 3, "intent": )"
             R"({"saveCustomProfile": {"_0": {"id": "00112233-4455-6677-8899-AABBCCDDEEFF", "version": 2, "name": " ", )"
             R"("assistance": "curveOnly", "curve": {"points": [{"temperatureCelsius": 40, "normalizedDemand": 0.2}, )"
             R"({"temperatureCelsius": 80, "normalizedDemand": 0.8}]}}}}}})")),
         malformed},
        {"a response", propertyList(envelopeJSON(R"({"historyDeleted": {}})")), malformed},
        {"empty input", {}, malformed},
        {"not a property list", {'{', '}'}, malformed},
        {"a property list of another shape", propertyList(R"(["health"])"), malformed},
    };
    for (const auto& row : rows) {
        // The row name labels any failing expectation, because every row runs through the same
        // line.
        SCOPED_TRACE(row.name);
        EXPECT_EQ(requestError(row.bytes), row.error);
    }
}

// The response side follows the same version rule as requests. Its case names are checked against
// the response cases, and failure codes are matched by exact spelling, so "Unavailable" with a
// capital letter is malformed.
TEST(WireCodecTest, RefusesMalformedResponsesWithTheirError) {
    EXPECT_EQ(responseError(propertyList(envelopeJSON(R"({"historyDeleted": {}})"))), std::nullopt);
    EXPECT_EQ(
        responseError(propertyList(envelopeJSON(R"({"historyDeleted": {}})", R"({"major": 5, "minor": 0})"))),
        WireCodecError::incompatibleProtocol());
    EXPECT_EQ(responseError(propertyList(envelopeJSON(health))), WireCodecError::malformedPayload());
    EXPECT_EQ(responseError(propertyList(
                  envelopeJSON(R"({"failure": {"_0": {"code": "Unavailable", "message": ""}}})"))),
              WireCodecError::malformedPayload());
}

// XML is accepted as well as binary. The minor version 2 is kept in the decoded envelope rather
// than replaced by the current version.
TEST(WireCodecTest, ReadsAnyPropertyListFormat) {
    const std::string xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>version</key><dict><key>major</key><integer>4</integer><key>minor</key><integer>2</integer></dict>
<key>requestID</key><string>0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9</string>
<key>payload</key><dict><key>deleteHistory</key><dict/></dict>
</dict></plist>)";
    const auto decoded = WireCodec{}.decodeRequest(std::vector<std::uint8_t>(xml.begin(), xml.end()));
    EXPECT_EQ(decoded, (WireEnvelope<AgentRequest>{{4, 2}, requestID, AgentRequest::deleteHistory()}));
}

// An envelope padded by an ignored key to exactly `size` bytes. A longer pad grows the document by as many
// bytes, except where the width of the offsets changes, so a few corrections reach the size.
std::vector<std::uint8_t> paddedTo(std::size_t size, std::string_view payload) {
    // Each attempt rebuilds the whole envelope with a fresh padding string inserted just after the
    // opening brace, so it is the first key of the document.
    const auto padded = [&](std::size_t padding) {
        auto json = envelopeJSON(payload);
        json.insert(1, R"("padding": ")" + std::string(padding, 'p') + R"(", )");
        return propertyList(json);
    };
    // Half the target is a first guess. Each later attempt shifts the padding by the miss: if size
    // is 65536 and an attempt yields 65600 bytes, the padding shrinks by 64.
    std::size_t padding = size / 2;
    for (int attempt = 0; attempt < 8; ++attempt) {
        auto bytes = padded(padding);
        if (bytes.size() == size) {
            return bytes;
        }
        padding = bytes.size() < size ? padding + (size - bytes.size()) : padding - (bytes.size() - size);
    }
    // Eight attempts are enough for the few width corrections. Reaching this point fails the
    // calling test, and the empty vector it returns fails the size expectations that follow.
    ADD_FAILURE() << "no padding makes " << size << " bytes";
    return {};
}

TEST(WireCodecTest, BudgetsAreInclusiveAndCheckedBeforeParsing) {
    // The request budget is 65536 bytes and it is inclusive: a document of exactly that size
    // decodes.
    const auto atRequestBudget = paddedTo(XPCWireBudget::maximumRequestBytes, health);
    EXPECT_EQ(requestError(atRequestBudget), std::nullopt);
    // One byte more is refused by its count alone: garbage of that size gets the same answer.
    auto overRequestBudget = atRequestBudget;
    overRequestBudget.push_back(0);
    // oversizedPayload carries the actual size first and the limit second.
    EXPECT_EQ(requestError(overRequestBudget), WireCodecError::oversizedPayload(65537, 65536));
    // A vector of 0xFF bytes is not a property list, yet it gets the size error and not
    // malformedPayload. The size check therefore runs before any parsing.
    EXPECT_EQ(requestError(std::vector<std::uint8_t>(65537, 0xFF)),
              WireCodecError::oversizedPayload(65537, 65536));

    const auto atResponseBudget = paddedTo(XPCWireBudget::maximumResponseBytes, R"({"historyDeleted": {}})");
    EXPECT_EQ(responseError(atResponseBudget), std::nullopt);
    // The response budget is 4194304 bytes, and one byte more is refused in the same way.
    EXPECT_EQ(responseError(std::vector<std::uint8_t>(4194305, 0xFF)),
              WireCodecError::oversizedPayload(4194305, 4194304));
    // A response fits within the request budget's bytes only as a response.
    EXPECT_EQ(requestError(atResponseBudget), WireCodecError::oversizedPayload(4194304, 65536));
}

// The budget applies on the way out as well: encodeResponse throws instead of returning a document
// over the limit.
TEST(WireCodecTest, MeasuresOutgoingMessagesAfterEncoding) {
    const WireCodec codec;
    // The state text is the one field that makes a reply grow byte by byte.
    const auto reply = [](std::size_t stateLength) {
        return WireEnvelope<AgentResponse>{
            ProtocolVersion::current, requestID,
            AgentResponse::health(AgentHealth{ProtocolVersion::current, std::string(stateLength, 's'), 1})};
    };
    // Measuring the overhead on a 100,000-character state keeps the string header and reference
    // widths the same as at the fitting length. The budget minus that overhead should then fill
    // the budget exactly, which the ASSERT_EQ below confirms.
    const std::size_t overhead = codec.encodeResponse(reply(100'000)).size() - 100'000;
    const std::size_t fitting = XPCWireBudget::maximumResponseBytes - overhead;
    const auto bytes = codec.encodeResponse(reply(fitting));
    ASSERT_EQ(bytes.size(), XPCWireBudget::maximumResponseBytes);
    EXPECT_EQ(codec.decodeResponse(bytes), reply(fitting));
    try {
        // One more character makes 4194305 bytes. The error must be thrown, because reaching the
        // next line records a failure.
        codec.encodeResponse(reply(fitting + 1));
        ADD_FAILURE() << "a reply one byte over its budget was encoded";
    } catch (const WireCodecError& error) {
        EXPECT_EQ(error, WireCodecError::oversizedPayload(4194305, 4194304));
        // The message text is checked word for word, so it is part of the error's contract.
        EXPECT_STREQ(error.what(), "The message has 4194305 bytes, more than its limit of 4194304.");
    }

    // Version {4, 3} and a negative history limit both survive a round trip. The encoder keeps the
    // given version and accepts a limit below zero, while a negative expectedRevision is refused
    // on decode in the table above.
    const WireEnvelope<AgentRequest> request{{4, 3}, requestID, AgentRequest::dashboard(-5)};
    EXPECT_EQ(codec.decodeRequest(codec.encodeRequest(request)), request);
}

TEST(WireCodecTest, ErrorCodesAreTheCasePositions) {
    // Each code is the position of its case: oversized 0, incompatible 1, malformed 2. Reordering
    // the cases changes the codes.
    EXPECT_EQ(WireCodecError::oversizedPayload(2, 1).code(), 0);
    EXPECT_EQ(WireCodecError::incompatibleProtocol().code(), 1);
    EXPECT_EQ(WireCodecError::malformedPayload().code(), 2);
    EXPECT_EQ(rawValue(WireCodecError::Case::malformedPayload), "malformedPayload");
}

} // namespace
} // namespace orvella
