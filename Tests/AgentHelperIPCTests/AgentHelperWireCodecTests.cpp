/*
 * Tests AgentHelperWireCodec, which encodes and decodes the binary frames passed between agent and
 * helper. Every frame is a 30-byte header followed by the payload. The header holds the magic
 * OVHC, big-endian 16-bit major and minor versions, a direction byte, an operation byte, a 16-byte
 * frame ID and a 32-bit payload length. Known-answer tests fix the exact bytes of a few messages,
 * and round-trip tests cover every request and response variant with the payload length its layout
 * gives. A malformed-input table breaks one field per row and checks, through requestError or
 * responseError, which transport error the decoder throws.
 */
#include <AgentHelperIPC/AgentHelperTransportErrorCode.hpp>
#include <AgentHelperIPC/AgentHelperWireCodec.hpp>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace orvella {
namespace {

using Code = AgentHelperTransportErrorCode;

// Matches the frame-id bytes written out in the known-answer frames below.
const UUID frameID = *UUID::parse("0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9");
// uuidA and uuidB appear byte for byte as request ID, client instance and session in the known
// frames.
const UUID uuidA = *UUID::parse("00112233-4455-6677-8899-AABBCCDDEEFF");
const UUID uuidB = *UUID::parse("F0E1D2C3-B4A5-9687-7869-5A4B3C2D1E0F");
// 50,400,000,000 ns is 50.4 s, written in the acquire frame as the eight bytes 00 00 00 0B BC 12
// F8 00.
const LeaseDuration lease = LeaseDuration::validatingNanoseconds(50'400'000'000);

// Byte i of the digest is i, so the known update frame shows it as 0x00 through 0x1F across 32
// bytes.
ReasonDigest countingDigest() {
    std::vector<std::uint8_t> bytes(32);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(i);
    }
    return ReasonDigest::validating(bytes);
}

// Header byte 8 holds the direction: 1 for a request, 2 for a response. The malformed rows also
// try 0 and 3.
constexpr std::uint8_t requestDirection = 1;
constexpr std::uint8_t responseDirection = 2;

// A frame assembled field by field, so tests can break any one of them.
AgentHelperBytes frame(std::uint8_t direction, std::uint8_t operation, const AgentHelperBytes& payload,
                       std::uint16_t major = 1, std::uint16_t minor = 3,
                       std::optional<std::uint32_t> statedLength = std::nullopt) {
    // Fields are written in wire order: magic at offsets 0–3, major 4–5, minor 6–7, direction 8,
    // operation 9, frame ID 10–25 and length 26–29.
    AgentHelperWireWriter writer;
    writer.appendBytes(AgentHelperBytes{'O', 'V', 'H', 'C'});
    writer.append(major);
    writer.append(minor);
    writer.appendByte(direction);
    writer.appendByte(operation);
    writer.append(frameID);
    // statedLength lets a row put a false payload size in the header; by default the real payload
    // size is written.
    writer.append(statedLength.value_or(static_cast<std::uint32_t>(payload.size())));
    writer.appendBytes(payload);
    return std::move(writer).finish();
}

// Returns the case of the AgentHelperTransportErrorCode the request decoder throws, or nullopt
// when decoding succeeds. Exceptions of any other type propagate out of the test.
std::optional<Code::Case> requestError(const AgentHelperBytes& bytes) {
    try {
        AgentHelperWireCodec{}.decodeRequest(bytes);
    } catch (const Code& error) {
        return error.errorCase();
    }
    return std::nullopt;
}

// Same as requestError, but runs the response decoder.
std::optional<Code::Case> responseError(const AgentHelperBytes& bytes) {
    try {
        AgentHelperWireCodec{}.decodeResponse(bytes);
    } catch (const Code& error) {
        return error.errorCase();
    }
    return std::nullopt;
}

// Joins byte blocks in order, so a payload can be laid out field by field.
AgentHelperBytes concat(std::initializer_list<AgentHelperBytes> parts) {
    AgentHelperBytes all;
    for (const auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// The 16 raw bytes of a UUID, exactly as they appear on the wire.
AgentHelperBytes uuidBytes(const UUID& uuid) {
    return AgentHelperBytes(uuid.bytes().begin(), uuid.bytes().end());
}
// Goes through the wire writer, so the bytes use the codec's own byte order, which the known
// frames show to be big-endian.
AgentHelperBytes u64(std::uint64_t value) {
    AgentHelperWireWriter writer;
    writer.append(value);
    return std::move(writer).finish();
}
AgentHelperBytes u16(std::uint16_t value) {
    AgentHelperWireWriter writer;
    writer.append(value);
    return std::move(writer).finish();
}

// Known-answer frames, written out byte by byte.

TEST(AgentHelperKnownFramesTest, AcquireRequest) {
    // clang-format off
    const AgentHelperBytes bytes{
        'O', 'V', 'H', 'C', 0x00, 0x01, 0x00, 0x03, 0x01, 0x01,  // magic, 1.3, request, acquire
        0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F, 0x40, 0x61, 0x82, 0x73, 0x94, 0xA5, 0xB6, 0xC7, 0xD8, 0xE9,  // frame id
        0x00, 0x00, 0x00, 0x28,  // payload length 40
        0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF,  // request id
        0xF0, 0xE1, 0xD2, 0xC3, 0xB4, 0xA5, 0x96, 0x87, 0x78, 0x69, 0x5A, 0x4B, 0x3C, 0x2D, 0x1E, 0x0F,  // client instance
        0x00, 0x00, 0x00, 0x0B, 0xBC, 0x12, 0xF8, 0x00,  // lease 50.4 s
    };
    // clang-format on
    const auto request = AgentHelperWireRequest::acquire(
        AcquireSessionRequest{RequestID{uuidA}, ClientInstanceID{uuidB}, lease});
    // Decoding must return the frame ID together with the request. Encoding at the current version
    // must reproduce the bytes exactly, which shows current is 1.3, as written in header bytes
    // 4–7.
    const AgentHelperWireCodec codec;
    EXPECT_EQ(codec.decodeRequest(bytes), (DecodedAgentHelperRequest{frameID, request}));
    EXPECT_EQ(codec.encodeRequest(request, frameID, AgentHelperProtocolVersion::current), bytes);
}

// The payload is session 16 + sequence 8 + demand 2 + digest 32 = 58 bytes, with 4200 encoded as
// 0x1068; adding the 30-byte header gives 88.
TEST(AgentHelperKnownFramesTest, UpdateRequestWithReasonDigest) {
    // clang-format off
    const AgentHelperBytes bytes{
        'O', 'V', 'H', 'C', 0x00, 0x01, 0x00, 0x03, 0x01, 0x02,  // magic, 1.3, request, update
        0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F, 0x40, 0x61, 0x82, 0x73, 0x94, 0xA5, 0xB6, 0xC7, 0xD8, 0xE9,  // frame id
        0x00, 0x00, 0x00, 0x3A,  // payload length 58
        0xF0, 0xE1, 0xD2, 0xC3, 0xB4, 0xA5, 0x96, 0x87, 0x78, 0x69, 0x5A, 0x4B, 0x3C, 0x2D, 0x1E, 0x0F,  // session
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x07,  // sequence 7
        0x10, 0x68,  // demand 4200
        0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F,  // digest
        0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F,};
    // clang-format on
    ASSERT_EQ(bytes.size(), 88u);
    const auto request = AgentHelperWireRequest::update(
        ControlUpdateRequest{SessionID{uuidB}, ControlSequence::validating(7),
                             NormalizedDemand::validating(4200), countingDigest()});
    const AgentHelperWireCodec codec;
    EXPECT_EQ(codec.decodeRequest(bytes), (DecodedAgentHelperRequest{frameID, request}));
    EXPECT_EQ(codec.encodeRequest(request, frameID, AgentHelperProtocolVersion::current), bytes);
}

// The restore payload nests three one-byte tags: the result, the restoration and the fault code.
// The health payload is the version followed by four single bytes.
TEST(AgentHelperKnownFramesTest, RestoreResultAndHealthResponse) {
    // clang-format off
    const AgentHelperBytes restore{
        'O', 'V', 'H', 'C', 0x00, 0x01, 0x00, 0x03, 0x02, 0x03,  // magic, 1.3, response, restore
        0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F, 0x40, 0x61, 0x82, 0x73, 0x94, 0xA5, 0xB6, 0xC7, 0xD8, 0xE9,  // frame id
        0x00, 0x00, 0x00, 0x03,  // payload length 3
        0x01, 0x04, 0x02,  // restored, hardwareFault, appleOwnershipUnverified
    };
    // clang-format on
    // clang-format off
    const AgentHelperBytes health{
        'O', 'V', 'H', 'C', 0x00, 0x01, 0x00, 0x03, 0x02, 0x05,  // magic, 1.3, response, health
        0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F, 0x40, 0x61, 0x82, 0x73, 0x94, 0xA5, 0xB6, 0xC7, 0xD8, 0xE9,  // frame id
        0x00, 0x00, 0x00, 0x08,  // payload length 8
        0x00, 0x01, 0x00, 0x03, 0x05, 0x01, 0x00, 0x01,  // 1.3, appControlled, session, no override, mac165FanV1
    };
    // clang-format on
    // mac165FanV1
    const auto restoreResponse = AgentHelperWireResponse::restoration(RestoreSystemControlResult::restored(
        RestorationResult::hardwareFault(RestorationFault::appleOwnershipUnverified)));
    // The two boolean fields appear as bytes 0x01 and 0x00 in the expected health frame.
    const auto healthResponse = AgentHelperWireResponse::health(
        AgentHelperHealthSnapshot{.protocolVersion = AgentHelperProtocolVersion::current,
                                  .state = AgentHelperHealthState::appControlled,
                                  .sessionActive = true,
                                  .overrideMayBeActive = false,
                                  .adapterProfile = AgentHelperAdapterProfile::mac165FanV1});
    const AgentHelperWireCodec codec;
    EXPECT_EQ(codec.decodeResponse(restore), (DecodedAgentHelperResponse{frameID, restoreResponse}));
    EXPECT_EQ(codec.encodeResponse(restoreResponse, frameID, AgentHelperProtocolVersion::current), restore);
    EXPECT_EQ(codec.decodeResponse(health), (DecodedAgentHelperResponse{frameID, healthResponse}));
    EXPECT_EQ(codec.encodeResponse(healthResponse, frameID, AgentHelperProtocolVersion::current), health);
}

// Round trips of every message kind and every enumeration case, with the payload length each must
// have.

struct RequestCase {
    // The expected payload size, checked against both the frame's total size and the header's
    // length field.
    AgentHelperWireRequest request;
    std::size_t payloadLength;
};

struct ResponseCase {
    AgentHelperWireResponse response;
    std::size_t payloadLength;
};

// Covers each request kind, using the extremes where a type allows them: nil UUIDs, UINT64_MAX
// lease and sequence, and zero and maximum demand. The lengths follow the layouts: acquire 16+16+8
// = 40, update 16+8+2+32 = 58, restore one flag byte plus 16 when a session is present, release
// 16, and health empty.
std::vector<RequestCase> allRequests() {
    const UUID nil{};
    return {
        {AgentHelperWireRequest::acquire(
             AcquireSessionRequest{RequestID{uuidA}, ClientInstanceID{uuidB}, lease}),
         40},
        {AgentHelperWireRequest::acquire(AcquireSessionRequest{
             RequestID{nil}, ClientInstanceID{nil}, LeaseDuration::validatingNanoseconds(UINT64_MAX)}),
         40},
        {AgentHelperWireRequest::update(ControlUpdateRequest{SessionID{nil},
                                                             ControlSequence::validating(UINT64_MAX),
                                                             NormalizedDemand::maximum, countingDigest()}),
         58},
        {AgentHelperWireRequest::update(ControlUpdateRequest{SessionID{uuidA}, ControlSequence::validating(1),
                                                             NormalizedDemand::zero, countingDigest()}),
         58},
        {AgentHelperWireRequest::restore(RestoreSystemControlRequest{std::nullopt}), 1},
        {AgentHelperWireRequest::restore(RestoreSystemControlRequest{SessionID{uuidB}}), 17},
        {AgentHelperWireRequest::release(ReleaseSessionRequest{SessionID{uuidA}}), 16},
        {AgentHelperWireRequest::health(), 0},
    };
}

// A restoration result is a single tag byte, except hardwareFault, which adds one byte for its
// fault code; allRestorationFaults supplies every fault.
std::vector<std::pair<RestorationResult, std::size_t>> allRestorations() {
    std::vector<std::pair<RestorationResult, std::size_t>> all{
        {RestorationResult::notRequired(), 1},
        {RestorationResult::appleOwnershipVerified(), 1},
        {RestorationResult::appleOwnershipVerifiedRecordPending(), 1}};
    for (const auto fault : allRestorationFaults) {
        all.emplace_back(RestorationResult::hardwareFault(fault), 2);
    }
    return all;
}

// Builds one response for each variant and each enumeration case, so every valid tag and code
// takes part in a round trip.
std::vector<ResponseCase> allResponses() {
    std::vector<ResponseCase> all;
    for (const auto state : allAgentHelperHealthStates) {
        for (const auto profile : allAgentHelperAdapterProfiles) {
            // Even raw states get sessionActive true and odd states false, with
            // overrideMayBeActive the opposite, so both values of both flag bytes are exercised.
            const bool flag = rawValue(state) % 2 == 0;
            all.push_back({AgentHelperWireResponse::health(AgentHelperHealthSnapshot{
                               .protocolVersion = AgentHelperProtocolVersion::current,
                               .state = state,
                               .sessionActive = flag,
                               .overrideMayBeActive = !flag,
                               .adapterProfile = profile}),
                           8});
        }
    }
    // A grant is session 16 + lease 8. Acquired and duplicate add one tag byte to reach 25, and
    // each rejection is a tag plus a reason code, 2 bytes.
    const SessionGrant grant{SessionID{uuidA}, lease};
    all.push_back({AgentHelperWireResponse::acquisition(SessionAcquisitionResult::acquired(grant)), 25});
    all.push_back({AgentHelperWireResponse::acquisition(SessionAcquisitionResult::duplicate(grant)), 25});
    for (const auto reason : allSessionAcquisitionRejections) {
        all.push_back({AgentHelperWireResponse::acquisition(SessionAcquisitionResult::rejected(reason)), 2});
    }
    // A receipt is sequence 8 + demand 2 + kind 1 = 11 bytes. Applied and raised add a tag and an
    // 8-byte renewed lease to reach 20; duplicate adds only the tag, giving 12.
    for (const auto kind : allControlApplicationKinds) {
        const ControlApplicationReceipt receipt{ControlSequence::validating(9),
                                                NormalizedDemand::validating(10000), kind};
        all.push_back({AgentHelperWireResponse::update(UpdateControlResult::applied(receipt, lease)), 20});
        all.push_back({AgentHelperWireResponse::update(UpdateControlResult::raised(receipt, lease)), 20});
        all.push_back({AgentHelperWireResponse::update(UpdateControlResult::duplicate(receipt)), 12});
    }
    // Each restoration follows a one-byte tag, and applicationFailed adds one reason byte. For
    // example, a hardware fault (2 bytes) inside applicationFailed gives 2 + 2 = 4.
    for (const auto& [restoration, length] : allRestorations()) {
        all.push_back(
            {AgentHelperWireResponse::update(UpdateControlResult::expired(restoration)), 1 + length});
        all.push_back(
            {AgentHelperWireResponse::update(UpdateControlResult::expiredDuringIO(restoration)), 1 + length});
        all.push_back(
            {AgentHelperWireResponse::update(UpdateControlResult::relinquished(restoration)), 1 + length});
        for (const auto reason : allControlApplyFailureReasons) {
            all.push_back(
                {AgentHelperWireResponse::update(UpdateControlResult::applicationFailed(reason, restoration)),
                 2 + length});
        }
        all.push_back(
            {AgentHelperWireResponse::restoration(RestoreSystemControlResult::restored(restoration)),
             1 + length});
        all.push_back(
            {AgentHelperWireResponse::release(ReleaseSessionResult::restored(restoration)), 1 + length});
    }
    // Rejections are a tag plus a reason code, two bytes, for update, restore and release alike.
    for (const auto reason : allUpdateControlRejections) {
        all.push_back({AgentHelperWireResponse::update(UpdateControlResult::rejected(reason)), 2});
    }
    for (const auto reason : allRestoreRequestRejections) {
        all.push_back(
            {AgentHelperWireResponse::restoration(RestoreSystemControlResult::rejected(reason)), 2});
    }
    // A release that needed no override is only its tag byte.
    all.push_back({AgentHelperWireResponse::release(ReleaseSessionResult::releasedWithoutOverride()), 1});
    for (const auto reason : allReleaseSessionRejections) {
        all.push_back({AgentHelperWireResponse::release(ReleaseSessionResult::rejected(reason)), 2});
    }
    return all;
}

// Reads the 4-byte length field at header offset 26, which comes after magic 4, versions 4,
// direction 1, operation 1 and frame ID 16.
std::uint32_t statedLength(const AgentHelperBytes& bytes) {
    AgentHelperWireReader reader{std::span(bytes).subspan(26, 4)};
    return reader.readUInt32();
}

// A fresh random frame ID for each case shows that the ID given to the encoder is the one the
// decoder returns.
TEST(AgentHelperWireCodecTest, EveryRequestRoundTripsWithItsLayoutLength) {
    const AgentHelperWireCodec codec;
    for (const auto& c : allRequests()) {
        const UUID id = UUID::random();
        const auto bytes = codec.encodeRequest(c.request, id, AgentHelperProtocolVersion::current);
        // Total frame size is the 30-byte header plus the payload.
        EXPECT_EQ(bytes.size(), 30 + c.payloadLength);
        EXPECT_EQ(statedLength(bytes), c.payloadLength);
        // Header byte 9 is the operation and must equal the raw value of the request's own
        // operation.
        EXPECT_EQ(bytes[9], rawValue(c.request.operation()));
        EXPECT_EQ(codec.decodeRequest(bytes), (DecodedAgentHelperRequest{id, c.request}));
        // A request is never accepted where a response is expected.
        EXPECT_EQ(responseError(bytes), Code::unexpectedMessage);
    }
}

// Mirrors the request test: a response frame passed to the request decoder must fail with
// unexpectedMessage.
TEST(AgentHelperWireCodecTest, EveryResponseRoundTripsWithItsLayoutLength) {
    const AgentHelperWireCodec codec;
    for (const auto& c : allResponses()) {
        const UUID id = UUID::random();
        const auto bytes = codec.encodeResponse(c.response, id, AgentHelperProtocolVersion::current);
        EXPECT_EQ(bytes.size(), 30 + c.payloadLength);
        EXPECT_EQ(statedLength(bytes), c.payloadLength);
        EXPECT_EQ(bytes[9], rawValue(c.response.operation()));
        EXPECT_EQ(codec.decodeResponse(bytes), (DecodedAgentHelperResponse{id, c.response}));
        EXPECT_EQ(requestError(bytes), Code::unexpectedMessage);
    }
}

// A response's operation follows the factory that built it (health, acquisition or release),
// whatever result case it holds; for example, a rejected acquisition still reports acquire.
TEST(AgentHelperWireCodecTest, OperationBytesComeFromTheCaseNotItsPosition) {
    EXPECT_EQ(AgentHelperWireResponse::health(
                  AgentHelperHealthSnapshot{.protocolVersion = AgentHelperProtocolVersion::current,
                                            .state = AgentHelperHealthState::appleOwned,
                                            .sessionActive = false,
                                            .overrideMayBeActive = false,
                                            .adapterProfile = AgentHelperAdapterProfile::unavailable})
                  .operation(),
              AgentHelperWireOperation::health);
    EXPECT_EQ(AgentHelperWireResponse::acquisition(
                  SessionAcquisitionResult::rejected(SessionAcquisitionRejection::sessionExpired))
                  .operation(),
              AgentHelperWireOperation::acquire);
    EXPECT_EQ(AgentHelperWireResponse::release(ReleaseSessionResult::releasedWithoutOverride()).operation(),
              AgentHelperWireOperation::release);
}

// Malformed input: each row breaks one thing and names the error it must give.

struct MalformedCase {
    std::string name;
    AgentHelperBytes bytes;
    bool asResponse;
    Code::Case expected;
};

// Each row starts from a valid frame and changes one thing. The header rows follow the decoder's
// check order, so rows that break two things at once show which check comes first.
std::vector<MalformedCase> malformedFrames() {
    const auto health = frame(requestDirection, 5, {});
    const auto release = frame(requestDirection, 4, uuidBytes(uuidA));
    // Replaces the last magic byte and leaves the rest of the release frame valid.
    AgentHelperBytes badMagic = release;
    badMagic[3] = 'D';
    // 1025 bytes is one over the 1024-byte budget. Every byte is 0xEE, so the magic is wrong too,
    // and the size error must be reported first.
    AgentHelperBytes oversizeBadMagic(1025, 0xEE);
    // A health request with 1024 − 30 = 994 payload bytes is exactly 1024 bytes long. It passes
    // the size check and fails later, because health takes no payload.
    const auto exactlyAtBudget = frame(requestDirection, 5, AgentHelperBytes(1024 - 30, 0));
    // Builds a valid acquire payload (request ID, client ID, lease) in which only the lease
    // varies.
    const auto acquire = [](std::uint64_t leaseNanoseconds) {
        return frame(requestDirection, 1,
                     concat({uuidBytes(uuidA), uuidBytes(uuidB), u64(leaseNanoseconds)}));
    };
    // Any digestLength other than 32 moves the payload length away from 58, for example to 57 or
    // 59.
    const auto update = [](std::uint64_t sequence, std::uint16_t demand, std::size_t digestLength) {
        return frame(
            requestDirection, 2,
            concat({uuidBytes(uuidA), u64(sequence), u16(demand), AgentHelperBytes(digestLength, 0x5A)}));
    };
    const auto response = [](std::uint8_t operation, const AgentHelperBytes& payload) {
        return frame(responseDirection, operation, payload);
    };
    const auto receipt = [](std::uint64_t sequence, std::uint16_t demand, std::uint8_t kind) {
        return concat({u64(sequence), u16(demand), AgentHelperBytes{kind}});
    };
    // Session 16 + lease 8, using 1, the smallest nonzero lease.
    const auto grant = concat({uuidBytes(uuidA), u64(1)});

    // The version is checked before the direction, so a 2.3 response frame sent to the request
    // decoder reports unsupportedProtocol, not unexpectedMessage. Only 1.3 is accepted; 1.2 and
    // 1.4 both fail. A stated length that differs from the real payload by one in either direction
    // is malformed, and so is 0xFFFFFFFF. The "byte after" rows state a complete payload's length
    // but append one more byte, so bytes beyond the stated length are rejected.
    std::vector<MalformedCase> rows{
        // Frame header, in the order it is checked.
        {"empty request", {}, false, Code::malformedPayload},
        {"empty response", {}, true, Code::malformedPayload},
        {"29 bytes", AgentHelperBytes(health.begin(), health.end() - 1), false, Code::malformedPayload},
        {"1025 request bytes, bad magic", oversizeBadMagic, false, Code::requestTooLarge},
        {"1025 response bytes, bad magic", oversizeBadMagic, true, Code::responseTooLarge},
        {"1024 bytes pass the size check", exactlyAtBudget, false, Code::malformedPayload},
        {"bad magic", badMagic, false, Code::malformedPayload},
        {"version 1.2", frame(requestDirection, 4, uuidBytes(uuidA), 1, 2), false, Code::unsupportedProtocol},
        {"version 1.4", frame(requestDirection, 4, uuidBytes(uuidA), 1, 4), false, Code::unsupportedProtocol},
        {"version 2.3, wrong direction", frame(responseDirection, 4, uuidBytes(uuidA), 2, 3), false,
         Code::unsupportedProtocol},
        {"response to the request decoder", frame(responseDirection, 4, uuidBytes(uuidA)), false,
         Code::unexpectedMessage},
        {"request to the response decoder", frame(requestDirection, 4, AgentHelperBytes{1}), true,
         Code::unexpectedMessage},
        {"direction 0", frame(0, 4, uuidBytes(uuidA)), false, Code::unexpectedMessage},
        {"direction 3", frame(3, 4, AgentHelperBytes{1}), true, Code::unexpectedMessage},
        {"operation 0", frame(requestDirection, 0, {}), false, Code::unexpectedMessage},
        {"operation 6", frame(requestDirection, 6, {}), false, Code::unexpectedMessage},
        {"operation 6 response", frame(responseDirection, 6, {}), true, Code::unexpectedMessage},
        {"stated length one too many", frame(requestDirection, 4, uuidBytes(uuidA), 1, 3, 17), false,
         Code::malformedPayload},
        {"stated length one too few", frame(requestDirection, 4, uuidBytes(uuidA), 1, 3, 15), false,
         Code::malformedPayload},
        {"byte after a complete health frame", frame(requestDirection, 5, AgentHelperBytes{0}, 1, 3, 0),
         false, Code::malformedPayload},
        {"byte after a complete release result", frame(responseDirection, 4, AgentHelperBytes{1, 1}, 1, 3, 1),
         true, Code::malformedPayload},
        {"stated length 0xFFFFFFFF", frame(requestDirection, 5, {}, 1, 3, 0xFFFFFFFF), false,
         Code::malformedPayload},

        // Request payloads.
        {"acquire lease 0", acquire(0), false, Code::malformedPayload},
        {"acquire 39 bytes",
         frame(requestDirection, 1, concat({uuidBytes(uuidA), uuidBytes(uuidB), AgentHelperBytes(7, 1)})),
         false, Code::malformedPayload},
        {"update sequence 0", update(0, 100, 32), false, Code::malformedPayload},
        {"update demand 10001", update(1, 10001, 32), false, Code::malformedPayload},
        {"update 57 bytes", update(1, 100, 31), false, Code::malformedPayload},
        {"update 59 bytes", update(1, 100, 33), false, Code::malformedPayload},
        {"restore flag 2", frame(requestDirection, 3, AgentHelperBytes{2}), false, Code::malformedPayload},
        {"restore flag 0 with a session",
         frame(requestDirection, 3, concat({AgentHelperBytes{0}, uuidBytes(uuidA)})), false,
         Code::malformedPayload},
        {"restore flag 1 with 15 bytes",
         frame(requestDirection, 3, concat({AgentHelperBytes{1}, AgentHelperBytes(15, 3)})), false,
         Code::malformedPayload},
        {"restore empty", frame(requestDirection, 3, {}), false, Code::malformedPayload},
        {"release 17 bytes", frame(requestDirection, 4, concat({uuidBytes(uuidA), AgentHelperBytes{0}})),
         false, Code::malformedPayload},
        {"health with a byte", frame(requestDirection, 5, AgentHelperBytes{0}), false,
         Code::malformedPayload},

        // Response payloads.
        {"health version 1.2", response(5, {0, 1, 0, 2, 1, 0, 0, 1}), true, Code::malformedPayload},
        {"health state 0", response(5, {0, 1, 0, 3, 0, 0, 0, 1}), true, Code::malformedPayload},
        {"health state 9", response(5, {0, 1, 0, 3, 9, 0, 0, 1}), true, Code::malformedPayload},
        {"health session byte 2", response(5, {0, 1, 0, 3, 1, 2, 0, 1}), true, Code::malformedPayload},
        {"health override byte 2", response(5, {0, 1, 0, 3, 1, 0, 2, 1}), true, Code::malformedPayload},
        {"health profile 2", response(5, {0, 1, 0, 3, 1, 0, 0, 2}), true, Code::malformedPayload},
        {"health 9 bytes", response(5, {0, 1, 0, 3, 1, 0, 0, 1, 0}), true, Code::malformedPayload},
        {"acquisition tag 0", response(1, concat({AgentHelperBytes{0}, grant})), true,
         Code::malformedPayload},
        {"acquisition tag 4", response(1, concat({AgentHelperBytes{4}, grant})), true,
         Code::malformedPayload},
        {"acquisition grant lease 0", response(1, concat({AgentHelperBytes{1}, uuidBytes(uuidA), u64(0)})),
         true, Code::malformedPayload},
        {"acquisition rejected code 0", response(1, {3, 0}), true, Code::malformedPayload},
        {"acquisition rejected code 7", response(1, {3, 7}), true, Code::malformedPayload},
        {"update tag 0", response(2, {0}), true, Code::malformedPayload},
        {"update tag 9", response(2, {9, 1}), true, Code::malformedPayload},
        {"update rejected code 0", response(2, {7, 0}), true, Code::malformedPayload},
        {"update rejected code 9", response(2, {7, 9}), true, Code::malformedPayload},
        {"apply failure code 10", response(2, {8, 10, 1}), true, Code::malformedPayload},
        {"apply failure code 0", response(2, {8, 0, 1}), true, Code::malformedPayload},
        {"applied renewed lease 0", response(2, concat({AgentHelperBytes{1}, receipt(1, 5000, 1), u64(0)})),
         true, Code::malformedPayload},
        {"applied receipt sequence 0",
         response(2, concat({AgentHelperBytes{1}, receipt(0, 5000, 1), u64(1)})), true,
         Code::malformedPayload},
        {"applied receipt demand 10001",
         response(2, concat({AgentHelperBytes{1}, receipt(1, 10001, 1), u64(1)})), true,
         Code::malformedPayload},
        {"applied receipt kind 3", response(2, concat({AgentHelperBytes{2}, receipt(1, 5000, 3), u64(1)})),
         true, Code::malformedPayload},
        {"applied receipt kind 0", response(2, concat({AgentHelperBytes{1}, receipt(1, 5000, 0), u64(1)})),
         true, Code::malformedPayload},
        {"duplicate with a lease", response(2, concat({AgentHelperBytes{3}, receipt(1, 5000, 1), u64(1)})),
         true, Code::malformedPayload},
        {"expired restoration tag 5", response(2, {4, 5}), true, Code::malformedPayload},
        {"expired restoration tag 0", response(2, {4, 0}), true, Code::malformedPayload},
        {"hardware fault code 3", response(2, {5, 4, 3}), true, Code::malformedPayload},
        {"hardware fault code 0", response(2, {6, 4, 0}), true, Code::malformedPayload},
        {"hardware fault without its code", response(2, {6, 4}), true, Code::malformedPayload},
        {"restoration tag 3", response(3, {3, 1}), true, Code::malformedPayload},
        {"restoration rejected code 0", response(3, {2, 0}), true, Code::malformedPayload},
        {"restoration rejected code 3", response(3, {2, 3}), true, Code::malformedPayload},
        {"restored with a trailing byte", response(3, {1, 1, 0}), true, Code::malformedPayload},
        {"release 1 then 0", response(4, {1, 0}), true, Code::malformedPayload},
        {"release rejected code 0", response(4, {3, 0}), true, Code::malformedPayload},
        {"release rejected code 4", response(4, {3, 4}), true, Code::malformedPayload},
        {"release empty", response(4, {}), true, Code::malformedPayload},
    };
    return rows;
}

// The payload rows cover a zero lease, a zero sequence, demand 10001 (one above the 10000 used
// elsewhere), boolean bytes of 2, unknown tags and codes at both ends of their ranges, and
// payloads one byte short or long. A row that decodes without error yields nullopt and fails
// against its expected case.
TEST(AgentHelperWireCodecTest, MalformedInputGivesItsTransportError) {
    for (const auto& row : malformedFrames()) {
        const auto error = row.asResponse ? responseError(row.bytes) : requestError(row.bytes);
        EXPECT_EQ(error, row.expected) << row.name;
    }
}

// Byte 1 under operation 4 is the release-without-override result, the same encoding the
// round-trip test produces.
TEST(AgentHelperWireCodecTest, AResponseOfAnotherOperationStillDecodes) {
    // Matching a reply to its request is the client's business, not the codec's.
    const auto bytes = frame(responseDirection, 4, AgentHelperBytes{1});
    EXPECT_EQ(AgentHelperWireCodec{}.decodeResponse(bytes).payload,
              AgentHelperWireResponse::release(ReleaseSessionResult::releasedWithoutOverride()));
}

} // namespace
} // namespace orvella
