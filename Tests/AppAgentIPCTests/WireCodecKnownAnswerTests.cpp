/*
 * Pins the codec's binary property-list output for one envelope of each kind against bytes written
 * out by hand, and checks that decoding those same bytes gives back the envelope. Each test builds
 * its expected bytes with Bytes: it starts from envelopeHead's ten shared objects, then appends
 * the payload objects, the offset table and the trailer. It compares the output of encodeRequest
 * or encodeResponse byte for byte, then round-trips the bytes through the matching decode. The
 * largest reply is too big to spell out, so its length and a 64-bit FNV-1a digest pin it, together
 * with a round trip.
 */
#include "DashboardSnapshotSamples.hpp"
#include "WireTestSupport.hpp"

#include <AppAgentIPC/WireCodec.hpp>
#include <gtest/gtest.h>

namespace orvella {
namespace {

using namespace wire_testing;

// Known answers: what the codec writes, object by object, and reads back. An independent reader
// (Python's plistlib) reads each of them to the dictionaries the objects spell. Every envelope starts
// with the same ten objects: the top dictionary, the version {4, 0} and the request identifier; object
// 10 is the payload.
Bytes envelopeHead() {
    // clang-format off
    return Bytes{}
        ("bplist00")
        ({0xD3, 0x01, 0x07, 0x09, 0x02, 0x08, 0x0A})  // 0: {1: 2, 7: 8, 9: 10}
        ({0x57})("version")  // 1
        ({0xD2, 0x03, 0x05, 0x04, 0x06})  // 2: {3: 4, 5: 6}
        ({0x55})("major")  // 3
        ({0x10, 0x04})  // 4: 4
        ({0x55})("minor")  // 5
        ({0x10, 0x00})  // 6: 0
        ({0x59})("requestID")  // 7
        ({0x5F, 0x10, 0x24})("0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9")  // 8
        ({0x57})("payload");  // 9
    // clang-format on
}

// The one-field dashboard request is the smallest payload: only the case key, one inner dictionary
// and historyLimit follow the shared head.
TEST(WireCodecKnownAnswerTest, DashboardRequest) {
    // clang-format off
    const Bytes bytes = envelopeHead()
        ({0xD1, 0x0B, 0x0C})  // 10: {11: 12}
        ({0x59})("dashboard")  // 11
        ({0xD1, 0x0D, 0x0E})  // 12: {13: 14}
        ({0x5C})("historyLimit")  // 13
        ({0x11, 0x02, 0x58})  // 14: 600
        ({0x08, 0x0F, 0x17, 0x1C, 0x22, 0x24, 0x2A, 0x2C, 0x36, 0x5D, 0x65, 0x68, 0x72, 0x75, 0x82})  // offsets
        ({0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0F})  // trailer
        ({0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x85});
    // clang-format on
    const WireEnvelope<AgentRequest> envelope{ProtocolVersion::current, requestID,
                                              AgentRequest::dashboard(600)};
    const WireCodec codec;
    // Exact equality with the expected vector makes the wire format include the object numbering,
    // the key order inside each dictionary, the integer widths and the trailer. Any change to
    // these breaks this line even when the decoded meaning stays the same.
    EXPECT_EQ(codec.encodeRequest(envelope), bytes.data);
    // Decoding the hand-written bytes must give an envelope equal to the one built above, so the
    // reader is checked against the same fixed bytes as the writer.
    EXPECT_EQ(codec.decodeRequest(bytes.data), envelope);
}

// The payload nests three case dictionaries: submitIntent, then its three fields, then the intent
// as a case of its own. The tenMinutes duration appears on the wire as the integer 600 (object
// 22).
TEST(WireCodecKnownAnswerTest, IntentSubmission) {
    // clang-format off
    const Bytes bytes = envelopeHead()
        ({0xD1, 0x0B, 0x0C})  // 10: {11: 12}
        ({0x5C})("submitIntent")  // 11
        ({0xD3, 0x0D, 0x0F, 0x11, 0x0E, 0x10, 0x12})  // 12: {13: 14, 15: 16, 17: 18}
        ({0x58})("intentID")  // 13
        ({0x5F, 0x10, 0x24})("00112233-4455-6677-8899-AABBCCDDEEFF")  // 14
        ({0x5F, 0x10, 0x10})("expectedRevision")  // 15
        ({0x10, 0x29})  // 16: 41
        ({0x56})("intent")  // 17
        ({0xD1, 0x13, 0x14})  // 18: {19: 20}
        ({0x5C})("beginCoolNow")  // 19
        ({0xD1, 0x15, 0x16})  // 20: {21: 22}
        ({0x58})("duration")  // 21
        ({0x11, 0x02, 0x58})  // 22: 600
        ({0x08, 0x0F, 0x17, 0x1C, 0x22, 0x24, 0x2A, 0x2C, 0x36, 0x5D, 0x65, 0x68, 0x75, 0x7C, 0x85, 0xAC, 0xBF, 0xC1, 0xC8, 0xCB, 0xD8, 0xDB, 0xE4})  // offsets
        ({0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x17})  // trailer
        ({0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xE7});
    // clang-format on
    const WireEnvelope<AgentRequest> envelope{
        ProtocolVersion::current, requestID,
        AgentRequest::submitIntent(intentID, 41, CoolingIntent::beginCoolNow(CoolNowDuration::tenMinutes))};
    const WireCodec codec;
    // The expectedRevision 41 is written as object 16, a one-byte integer like the version numbers
    // in the head.
    EXPECT_EQ(codec.encodeRequest(envelope), bytes.data);
    EXPECT_EQ(codec.decodeRequest(bytes.data), envelope);
}

TEST(WireCodecKnownAnswerTest, HealthReply) {
    // The health record's version shares the envelope's key and number objects 3 to 6.
    // clang-format off
    const Bytes bytes = envelopeHead()
        ({0xD1, 0x0B, 0x0C})  // 10: {11: 12}
        ({0x56})("health")  // 11
        ({0xD1, 0x0D, 0x0E})  // 12: {13: 14}
        ({0x52})("_0")  // 13
        ({0xD3, 0x0F, 0x11, 0x13, 0x10, 0x12, 0x14})  // 14: {15: 16, 17: 18, 19: 20}
        ({0x5F, 0x10, 0x0F})("protocolVersion")  // 15
        ({0xD2, 0x03, 0x05, 0x04, 0x06})  // 16: {3: 4, 5: 6}
        ({0x55})("state")  // 17
        ({0x57})("healthy")  // 18
        ({0x5E})("latestRevision")  // 19
        ({0x11, 0x13, 0x88})  // 20: 5000
        ({0x08, 0x0F, 0x17, 0x1C, 0x22, 0x24, 0x2A, 0x2C, 0x36, 0x5D, 0x65, 0x68, 0x6F, 0x72, 0x75, 0x7C, 0x8E, 0x93, 0x99, 0xA1, 0xB0})  // offsets
        ({0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x15})  // trailer
        ({0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xB3});
    // clang-format on
    const WireEnvelope<AgentResponse> envelope{
        ProtocolVersion::current, requestID,
        AgentResponse::health(AgentHealth{ProtocolVersion::current, "healthy", 5000})};
    const WireCodec codec;
    // The encoder has to reuse objects 3 to 6 for the record's protocolVersion instead of writing
    // them again. A second copy would add objects and move every later offset, so the byte
    // comparison would fail.
    EXPECT_EQ(codec.encodeResponse(envelope), bytes.data);
    EXPECT_EQ(codec.decodeResponse(bytes.data), envelope);
}

// As in the health reply, the case's associated record sits under the key _0. The failure code
// goes on the wire as its text name, unavailable.
TEST(WireCodecKnownAnswerTest, FailureReply) {
    // clang-format off
    const Bytes bytes = envelopeHead()
        ({0xD1, 0x0B, 0x0C})  // 10: {11: 12}
        ({0x57})("failure")  // 11
        ({0xD1, 0x0D, 0x0E})  // 12: {13: 14}
        ({0x52})("_0")  // 13
        ({0xD2, 0x0F, 0x11, 0x10, 0x12})  // 14: {15: 16, 17: 18}
        ({0x54})("code")  // 15
        ({0x5B})("unavailable")  // 16
        ({0x57})("message")  // 17
        ({0x5F, 0x10, 0x20})("No dashboard sample is available")  // 18
        ({0x08, 0x0F, 0x17, 0x1C, 0x22, 0x24, 0x2A, 0x2C, 0x36, 0x5D, 0x65, 0x68, 0x70, 0x73, 0x76, 0x7B, 0x80, 0x8C, 0x94})  // offsets
        ({0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x13})  // trailer
        ({0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xB7});
    // clang-format on
    const WireEnvelope<AgentResponse> envelope{
        ProtocolVersion::current, requestID,
        AgentResponse::failure(
            AgentFailure(AgentFailure::Code::unavailable, "No dashboard sample is available"))};
    const WireCodec codec;
    EXPECT_EQ(codec.encodeResponse(envelope), bytes.data);
    EXPECT_EQ(codec.decodeResponse(bytes.data), envelope);
}

// The largest reply: a dashboard with 600 host and cooling samples and 20 impacts, about 1 MB with shared
// keys and strings, two-byte references and four-byte offsets. Pinned by its size and an FNV-1a digest.
TEST(WireCodecKnownAnswerTest, LargestDashboardReply) {
    // fullSnapshot(600, 20) comes from DashboardSnapshotSamples, so a change to that helper's
    // contents changes the size and digest expected below.
    const WireEnvelope<AgentResponse> envelope{
        ProtocolVersion::current, requestID,
        AgentResponse::dashboard(snapshot_samples::fullSnapshot(600, 20))};
    const WireCodec codec;
    const auto bytes = codec.encodeResponse(envelope);
    // FNV-1a over every byte: the hash starts at the 64-bit offset basis, and each byte is XORed
    // in and then multiplied by the 64-bit FNV prime. The multiplication wraps modulo 2^64, as
    // unsigned arithmetic does.
    std::uint64_t digest = 0xCBF29CE484222325;
    for (const std::uint8_t byte : bytes) {
        digest = (digest ^ byte) * 0x100000001B3;
    }
    // The length and the digest together pin the whole document. A change in key sharing,
    // reference width or offset width shows up as a different length or a different digest.
    EXPECT_EQ(bytes.size(), 1020741u);
    EXPECT_EQ(digest, 11791424352441187291u);
    // The round trip also runs the decoder over a document that uses the two-byte references and
    // four-byte offsets named above.
    EXPECT_EQ(codec.decodeResponse(bytes), envelope);
}

} // namespace
} // namespace orvella
