/*
 * Pins the JSON shapes used by the fan-control contract types, checks that each value and message
 * round-trips through JSON and property lists, and checks that decoding re-runs each type's
 * validation. Identifiers are written as objects keyed by "rawValue". Result types are written as
 * an object with a single key naming the case.
 */
#include <FanControlContracts/ContractCoding.hpp>
#include <Platform/Coding/Coding.hpp>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace orvella::contract_coding_tests {
namespace {

const UUID uuidA = *UUID::parse("00112233-4455-6677-8899-aabbccddeeff");
// 50,400,000,000 ns, which the encoder writes as a plain integer of nanoseconds.
const LeaseDuration lease = LeaseDuration::validatingNanoseconds(50'400'000'000);
const ControlApplicationReceipt receipt{ControlSequence::validating(3), NormalizedDemand::validating(4200),
                                        ControlApplicationKind::applied};

// An unlabelled case payload goes under "_0" and a labelled one under its label, such as
// renewedLease or restoration. A case with no payload is written as an empty object, and an absent
// optional session leaves RestoreSystemControlRequest as "{}".
TEST(ContractCodingTest, WritesTheKeyedShapes) {
    const std::string id = R"({"rawValue":"00112233-4455-6677-8899-AABBCCDDEEFF"})";
    EXPECT_EQ(encodeJSON(RequestID{uuidA}), id);
    EXPECT_EQ(encodeJSON(AcquireSessionRequest{RequestID{uuidA}, ClientInstanceID{uuidA}, lease}),
              R"({"requestID":)" + id + R"(,"clientInstanceID":)" + id + R"(,"requestedLease":50400000000})");
    EXPECT_EQ(encodeJSON(RestoreSystemControlRequest{std::nullopt}), "{}");
    EXPECT_EQ(
        encodeJSON(UpdateControlResult::applied(receipt, lease)),
        R"({"applied":{"_0":{"sequence":3,"demand":4200,"kind":"applied"},"renewedLease":50400000000}})");
    EXPECT_EQ(encodeJSON(UpdateControlResult::applicationFailed(ControlApplyFailureReason::ioFailure,
                                                                RestorationResult::notRequired())),
              R"({"applicationFailed":{"_0":"ioFailure","restoration":{"notRequired":{}}}})");
    EXPECT_EQ(encodeJSON(ReleaseSessionResult::releasedWithoutOverride()),
              R"({"releasedWithoutOverride":{}})");
    EXPECT_EQ(
        encodeJSON(SessionAcquisitionResult::rejected(SessionAcquisitionRejection::sessionAlreadyActive)),
        R"({"rejected":{"_0":"sessionAlreadyActive"}})");
}

// Checks both formats for every value, printing the JSON form on failure so the case can be
// identified.
template <typename T> void expectRoundTrips(const std::vector<T>& values) {
    for (const T& value : values) {
        EXPECT_EQ(decodeJSON<T>(encodeJSON(value)), value) << encodeJSON(value);
        EXPECT_EQ(decodePropertyList<T>(encodePropertyList(value)), value) << encodeJSON(value);
    }
}

TEST(ContractCodingTest, ValuesAndMessagesRoundTripInBothFormats) {
    // Later lines pick entries by index: 1 is ownership verified, 2 is verified with the record
    // pending, and 3 is the hardware fault.
    const auto restorations = std::vector<RestorationResult>{
        RestorationResult::notRequired(), RestorationResult::appleOwnershipVerified(),
        RestorationResult::appleOwnershipVerifiedRecordPending(),
        RestorationResult::hardwareFault(RestorationFault::appleOwnershipUnverified)};
    expectRoundTrips(restorations);
    expectRoundTrips(std::vector<ControlUpdateRequest>{
        {SessionID{uuidA}, ControlSequence::validating(UINT64_MAX), NormalizedDemand::maximum,
         ReasonDigest::ofReasonCodes(std::vector<std::string>{"a"})}});
    expectRoundTrips(std::vector<RestoreSystemControlRequest>{{std::nullopt}, {SessionID{uuidA}}});
    expectRoundTrips(std::vector<SessionAcquisitionResult>{
        SessionAcquisitionResult::acquired(SessionGrant{SessionID{uuidA}, lease}),
        SessionAcquisitionResult::duplicate(SessionGrant{SessionID{uuidA}, lease}),
        SessionAcquisitionResult::rejected(SessionAcquisitionRejection::requestIDCollision)});
    expectRoundTrips(std::vector<UpdateControlResult>{
        UpdateControlResult::applied(receipt, lease), UpdateControlResult::raised(receipt, lease),
        UpdateControlResult::duplicate(receipt), UpdateControlResult::expired(restorations[3]),
        UpdateControlResult::expiredDuringIO(restorations[1]),
        UpdateControlResult::relinquished(restorations[2]),
        UpdateControlResult::rejected(UpdateControlRejection::wrongSession),
        UpdateControlResult::applicationFailed(ControlApplyFailureReason::restorationNotConfirmed,
                                               restorations[3])});
    expectRoundTrips(std::vector<RestoreSystemControlResult>{
        RestoreSystemControlResult::restored(restorations[0]),
        RestoreSystemControlResult::rejected(RestoreRequestRejection::wrongSession)});
    expectRoundTrips(std::vector<ReleaseSessionResult>{
        ReleaseSessionResult::releasedWithoutOverride(), ReleaseSessionResult::restored(restorations[3]),
        ReleaseSessionResult::rejected(ReleaseSessionRejection::noActiveSession)});
    expectRoundTrips(std::vector<ReleaseSessionRequest>{{SessionID{uuidA}}});
}

// Decoding reports invalid values with the type's own error rather than DecodingError: a zero
// lease, sequence 0, demand 10001, and a 31-byte digest are each rejected. The demand and digest
// errors carry the rejected value or size.
TEST(ContractCodingTest, DecodingRevalidatesTheValues) {
    EXPECT_THROW(decodeJSON<LeaseDuration>("0"), LeaseDurationError);
    EXPECT_THROW(decodeJSON<ControlSequence>("0"), ControlSequenceError);
    try {
        decodeJSON<NormalizedDemand>("10001");
        FAIL() << "10001 accepted";
    } catch (const NormalizedDemandError& error) {
        EXPECT_EQ(error.rawValue(), 10001);
    }
    try {
        decodeJSON<ReasonDigest>(encodeJSON(std::vector<std::uint8_t>(31, 7)));
        FAIL() << "31 bytes accepted";
    } catch (const ReasonDigestError& error) {
        EXPECT_EQ(error.byteCount(), 31);
    }
    // Rejection names are case-sensitive. A RequestID given as a bare string, not wrapped in
    // {"rawValue":...}, is refused.
    EXPECT_THROW(decodeJSON<SessionAcquisitionRejection>(R"("SessionAlreadyActive")"), DecodingError);
    EXPECT_THROW(decodeJSON<RequestID>(R"("00112233-4455-6677-8899-AABBCCDDEEFF")"), DecodingError);
    // The applied case needs renewedLease next to its receipt, and a result holding two case keys
    // at once is refused.
    EXPECT_THROW(decodeJSON<UpdateControlResult>(
                     R"({"applied":{"_0":{"sequence":3,"demand":4200,"kind":"applied"}}})"),
                 DecodingError);
    EXPECT_THROW(decodeJSON<RestorationResult>(R"({"notRequired":{},"appleOwnershipVerified":{}})"),
                 DecodingError);
}

} // namespace
} // namespace orvella::contract_coding_tests
