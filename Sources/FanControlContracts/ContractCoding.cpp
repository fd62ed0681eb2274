// Keyed coding of the contract values and messages.
#include <FanControlContracts/ContractCoding.hpp>
#include <RuntimePrimitives/Overloaded.hpp>
#include <array>
#include <string_view>

namespace orvella {
namespace {

// Shared by all three identifier types, which differ only in type and each expose rawValue(). The
// result is an object with the single key "rawValue".
template <typename Identifier> void encodeIdentifier(CodingValue& out, const Identifier& identifier) {
    KeyedEncoder object(out);
    object.encode("rawValue", identifier.rawValue());
}

// Reads the UUID under "rawValue" and passes it to the identifier's explicit constructor. Every
// UUID is accepted.
template <typename Identifier> Identifier decodeIdentifier(const Decoder& in) {
    return Identifier{KeyedDecoder(in).decode<UUID>("rawValue")};
}

// A case without payload: {"case": {}}.
void encodeCase(CodingValue& out, std::string_view caseName) {
    // nested creates the case key with an empty object under it, so a payload-free case still has
    // an object value.
    KeyedEncoder object(out);
    object.nested(caseName);
}

// A case with one unlabelled payload: {"case": {"_0": payload}}.
template <typename Payload>
void encodeCase(CodingValue& out, std::string_view caseName, const Payload& payload) {
    KeyedEncoder object(out);
    // fields writes into the object nested under the case name, not into the outer object.
    KeyedEncoder fields = object.nested(caseName);
    fields.encode("_0", payload);
}

// A case with an unlabelled and a labelled payload: {"case": {"_0": first, "label": second}}.
template <typename First, typename Second>
void encodeCase(CodingValue& out, std::string_view caseName, const First& first, std::string_view label,
                const Second& second) {
    // Used by the results whose case carries two values. The first is stored under "_0" and the
    // second under the label passed in.
    KeyedEncoder object(out);
    KeyedEncoder fields = object.nested(caseName);
    fields.encode("_0", first);
    fields.encode(label, second);
}

// Each array names a result's cases in the order of its variant's alternatives. Encoders index by
// position and decoders switch on the position singleCase returns, so reordering names without
// reordering alternatives would turn one case into another on the wire.
constexpr std::array<std::string_view, 4> restorationCases{
    "notRequired", "appleOwnershipVerified", "appleOwnershipVerifiedRecordPending", "hardwareFault"};
constexpr std::array<std::string_view, 3> acquisitionCases{"acquired", "duplicate", "rejected"};
constexpr std::array<std::string_view, 3> releaseCases{"releasedWithoutOverride", "restored", "rejected"};
constexpr std::array<std::string_view, 8> updateCases{"applied",  "raised",           "duplicate",
                                                      "expired",  "expiredDuringIO",  "relinquished",
                                                      "rejected", "applicationFailed"};
constexpr std::array<std::string_view, 2> restoreCases{"restored", "rejected"};
// One name per alternative, in the variant's order.
static_assert(restorationCases.size() == std::variant_size_v<RestorationResult::Value>);
static_assert(acquisitionCases.size() == std::variant_size_v<SessionAcquisitionResult::Value>);
static_assert(releaseCases.size() == std::variant_size_v<ReleaseSessionResult::Value>);
static_assert(updateCases.size() == std::variant_size_v<UpdateControlResult::Value>);
static_assert(restoreCases.size() == std::variant_size_v<RestoreSystemControlResult::Value>);

} // namespace

// Identifiers are wrapped as {"rawValue": UUID}.
void encodeValue(CodingValue& out, const RequestID& value) {
    encodeIdentifier(out, value);
}
void encodeValue(CodingValue& out, const SessionID& value) {
    encodeIdentifier(out, value);
}
void encodeValue(CodingValue& out, const ClientInstanceID& value) {
    encodeIdentifier(out, value);
}
// Sequence, lease and demand are written as their bare raw numbers, with no wrapping object.
void encodeValue(CodingValue& out, ControlSequence value) {
    encodeValue(out, value.rawValue());
}
void encodeValue(CodingValue& out, LeaseDuration value) {
    encodeValue(out, value.rawValue());
}
void encodeValue(CodingValue& out, NormalizedDemand value) {
    encodeValue(out, value.rawValue());
}
void encodeValue(CodingValue& out, const ReasonDigest& value) {
    // Copies the digest's bytes into a std::vector<std::uint8_t> so that it is encoded as plain
    // data.
    encodeValue(out, std::vector<std::uint8_t>(value.bytes().begin(), value.bytes().end()));
}

RequestID decodeValue(const Decoder& in, As<RequestID>) {
    return decodeIdentifier<RequestID>(in);
}
SessionID decodeValue(const Decoder& in, As<SessionID>) {
    return decodeIdentifier<SessionID>(in);
}
ClientInstanceID decodeValue(const Decoder& in, As<ClientInstanceID>) {
    return decodeIdentifier<ClientInstanceID>(in);
}
ControlSequence decodeValue(const Decoder& in, As<ControlSequence>) {
    // The number is read first and then passed through validating, so a value that decodes as a
    // number can still be refused by the contract's own rules.
    return ControlSequence::validating(in.decode<std::uint64_t>());
}
LeaseDuration decodeValue(const Decoder& in, As<LeaseDuration>) {
    // The lease travels as a count of nanoseconds and is rebuilt through validatingNanoseconds.
    return LeaseDuration::validatingNanoseconds(in.decode<std::uint64_t>());
}
NormalizedDemand decodeValue(const Decoder& in, As<NormalizedDemand>) {
    // Read as a 16-bit unsigned number before validating applies the demand's own limit.
    return NormalizedDemand::validating(in.decode<std::uint16_t>());
}
ReasonDigest decodeValue(const Decoder& in, As<ReasonDigest>) {
    // The byte vector is handed to validating, which decides whether its contents form a digest.
    return ReasonDigest::validating(in.decode<std::vector<std::uint8_t>>());
}

// Each contract enumeration is encoded as the string its rawValue overload returns.
void encodeValue(CodingValue& out, SessionAcquisitionRejection value) {
    encodeValue(out, rawValue(value));
}
void encodeValue(CodingValue& out, ReleaseSessionRejection value) {
    encodeValue(out, rawValue(value));
}
void encodeValue(CodingValue& out, RestorationFault value) {
    encodeValue(out, rawValue(value));
}
void encodeValue(CodingValue& out, ControlApplicationKind value) {
    encodeValue(out, rawValue(value));
}
void encodeValue(CodingValue& out, UpdateControlRejection value) {
    encodeValue(out, rawValue(value));
}
void encodeValue(CodingValue& out, ControlApplyFailureReason value) {
    encodeValue(out, rawValue(value));
}
void encodeValue(CodingValue& out, RestoreRequestRejection value) {
    encodeValue(out, rawValue(value));
}

SessionAcquisitionRejection decodeValue(const Decoder& in, As<SessionAcquisitionRejection>) {
    // decodeStringRawValue receives the type's name and the lookup from ContractEnumerations.cpp
    // that turns a string back into a case.
    return decodeStringRawValue<SessionAcquisitionRejection>(in, "SessionAcquisitionRejection",
                                                             sessionAcquisitionRejectionFromRaw);
}
ReleaseSessionRejection decodeValue(const Decoder& in, As<ReleaseSessionRejection>) {
    return decodeStringRawValue<ReleaseSessionRejection>(in, "ReleaseSessionRejection",
                                                         releaseSessionRejectionFromRaw);
}
RestorationFault decodeValue(const Decoder& in, As<RestorationFault>) {
    return decodeStringRawValue<RestorationFault>(in, "RestorationFault", restorationFaultFromRaw);
}
ControlApplicationKind decodeValue(const Decoder& in, As<ControlApplicationKind>) {
    return decodeStringRawValue<ControlApplicationKind>(in, "ControlApplicationKind",
                                                        controlApplicationKindFromRaw);
}
UpdateControlRejection decodeValue(const Decoder& in, As<UpdateControlRejection>) {
    return decodeStringRawValue<UpdateControlRejection>(in, "UpdateControlRejection",
                                                        updateControlRejectionFromRaw);
}
ControlApplyFailureReason decodeValue(const Decoder& in, As<ControlApplyFailureReason>) {
    return decodeStringRawValue<ControlApplyFailureReason>(in, "ControlApplyFailureReason",
                                                           controlApplyFailureReasonFromRaw);
}
RestoreRequestRejection decodeValue(const Decoder& in, As<RestoreRequestRejection>) {
    return decodeStringRawValue<RestoreRequestRejection>(in, "RestoreRequestRejection",
                                                         restoreRequestRejectionFromRaw);
}

void encodeValue(CodingValue& out, const AcquireSessionRequest& value) {
    // Requests and records are objects keyed by field name.
    KeyedEncoder object(out);
    object.encode("requestID", value.requestID);
    object.encode("clientInstanceID", value.clientInstanceID);
    object.encode("requestedLease", value.requestedLease);
}
AcquireSessionRequest decodeValue(const Decoder& in, As<AcquireSessionRequest>) {
    KeyedDecoder object(in);
    // Fields are decoded into locals one at a time, in the order they are encoded, before the
    // request is built.
    auto requestID = object.decode<RequestID>("requestID");
    auto clientInstanceID = object.decode<ClientInstanceID>("clientInstanceID");
    return AcquireSessionRequest{requestID, clientInstanceID, object.decode<LeaseDuration>("requestedLease")};
}

void encodeValue(CodingValue& out, const SessionGrant& value) {
    KeyedEncoder object(out);
    object.encode("sessionID", value.sessionID);
    object.encode("grantedLease", value.grantedLease);
}
SessionGrant decodeValue(const Decoder& in, As<SessionGrant>) {
    KeyedDecoder object(in);
    auto sessionID = object.decode<SessionID>("sessionID");
    // The grant's session is decoded before its lease, the same order in which they are encoded.
    return SessionGrant{sessionID, object.decode<LeaseDuration>("grantedLease")};
}

void encodeValue(CodingValue& out, const ReleaseSessionRequest& value) {
    KeyedEncoder object(out);
    object.encode("sessionID", value.sessionID);
}
ReleaseSessionRequest decodeValue(const Decoder& in, As<ReleaseSessionRequest>) {
    // A single-field record decodes its only key and builds the request directly.
    return ReleaseSessionRequest{KeyedDecoder(in).decode<SessionID>("sessionID")};
}

void encodeValue(CodingValue& out, const ControlUpdateRequest& value) {
    KeyedEncoder object(out);
    object.encode("sessionID", value.sessionID);
    object.encode("sequence", value.sequence);
    object.encode("demand", value.demand);
    object.encode("reasonDigest", value.reasonDigest);
}
ControlUpdateRequest decodeValue(const Decoder& in, As<ControlUpdateRequest>) {
    KeyedDecoder object(in);
    // All four fields are read in encoding order; the digest is decoded inline as the last
    // constructor argument.
    auto sessionID = object.decode<SessionID>("sessionID");
    auto sequence = object.decode<ControlSequence>("sequence");
    auto demand = object.decode<NormalizedDemand>("demand");
    return ControlUpdateRequest{sessionID, sequence, demand, object.decode<ReasonDigest>("reasonDigest")};
}

void encodeValue(CodingValue& out, const ControlApplicationReceipt& value) {
    KeyedEncoder object(out);
    object.encode("sequence", value.sequence);
    object.encode("demand", value.demand);
    object.encode("kind", value.kind);
}
ControlApplicationReceipt decodeValue(const Decoder& in, As<ControlApplicationReceipt>) {
    KeyedDecoder object(in);
    auto sequence = object.decode<ControlSequence>("sequence");
    auto demand = object.decode<NormalizedDemand>("demand");
    // Kind is decoded through the ControlApplicationKind raw-value lookup, so only known kind
    // names pass.
    return ControlApplicationReceipt{sequence, demand, object.decode<ControlApplicationKind>("kind")};
}

void encodeValue(CodingValue& out, const RestoreSystemControlRequest& value) {
    KeyedEncoder object(out);
    // The session is optional. A request without one writes no sessionID key.
    object.encodeIfPresent("sessionID", value.sessionID);
}
RestoreSystemControlRequest decodeValue(const Decoder& in, As<RestoreSystemControlRequest>) {
    // The decoding counterpart of encodeIfPresent: the session is read only when the key is there.
    return RestoreSystemControlRequest{KeyedDecoder(in).decodeIfPresent<SessionID>("sessionID")};
}

void encodeValue(CodingValue& out, const RestorationResult& value) {
    // The visit picks the lambda for the alternative held. Only hardwareFault carries a payload,
    // so a fault f is written as {"hardwareFault": {"_0": f's raw value}}.
    std::visit(
        Overloaded{
            [&](const RestorationResult::NotRequired&) { encodeCase(out, restorationCases[0]); },
            [&](const RestorationResult::AppleOwnershipVerified&) { encodeCase(out, restorationCases[1]); },
            [&](const RestorationResult::AppleOwnershipVerifiedRecordPending&) {
                encodeCase(out, restorationCases[2]);
            },
            [&](const RestorationResult::HardwareFault& fault) {
                encodeCase(out, restorationCases[3], fault.fault);
            }},
        value.value);
}
RestorationResult decodeValue(const Decoder& in, As<RestorationResult>) {
    const KeyedDecoder object(in);
    // singleCase yields the position, within restorationCases, of the one case key present in the
    // object.
    const std::size_t which = object.singleCase(restorationCases);
    // The payload object is opened for every case, even the three that read nothing from it.
    const KeyedDecoder payload = object.nested(restorationCases[which]);
    switch (which) {
    case 0:
        return RestorationResult::notRequired();
    case 1:
        return RestorationResult::appleOwnershipVerified();
    case 2:
        return RestorationResult::appleOwnershipVerifiedRecordPending();
    // The default branch stands for position 3, hardwareFault, the last name in the array.
    default:
        return RestorationResult::hardwareFault(payload.decode<RestorationFault>("_0"));
    }
}

void encodeValue(CodingValue& out, const SessionAcquisitionResult& value) {
    // The acquired and duplicate cases both carry a SessionGrant under "_0"; only the case name
    // tells them apart.
    std::visit(Overloaded{[&](const SessionAcquisitionResult::Acquired& acquired) {
                              encodeCase(out, acquisitionCases[0], acquired.grant);
                          },
                          [&](const SessionAcquisitionResult::Duplicate& duplicate) {
                              encodeCase(out, acquisitionCases[1], duplicate.grant);
                          },
                          [&](const SessionAcquisitionResult::Rejected& rejected) {
                              encodeCase(out, acquisitionCases[2], rejected.reason);
                          }},
               value.value);
}
SessionAcquisitionResult decodeValue(const Decoder& in, As<SessionAcquisitionResult>) {
    const KeyedDecoder object(in);
    // Same pattern as RestorationResult: position from singleCase, payload opened, then a switch
    // in array order.
    const std::size_t which = object.singleCase(acquisitionCases);
    const KeyedDecoder payload = object.nested(acquisitionCases[which]);
    switch (which) {
    case 0:
        return SessionAcquisitionResult::acquired(payload.decode<SessionGrant>("_0"));
    case 1:
        return SessionAcquisitionResult::duplicate(payload.decode<SessionGrant>("_0"));
    default:
        return SessionAcquisitionResult::rejected(payload.decode<SessionAcquisitionRejection>("_0"));
    }
}

void encodeValue(CodingValue& out, const ReleaseSessionResult& value) {
    // releasedWithoutOverride has no payload, while restored nests a whole RestorationResult
    // object under "_0".
    std::visit(Overloaded{[&](const ReleaseSessionResult::ReleasedWithoutOverride&) {
                              encodeCase(out, releaseCases[0]);
                          },
                          [&](const ReleaseSessionResult::Restored& restored) {
                              encodeCase(out, releaseCases[1], restored.restoration);
                          },
                          [&](const ReleaseSessionResult::Rejected& rejected) {
                              encodeCase(out, releaseCases[2], rejected.reason);
                          }},
               value.value);
}
ReleaseSessionResult decodeValue(const Decoder& in, As<ReleaseSessionResult>) {
    const KeyedDecoder object(in);
    // Position 2, rejected, is handled by the default branch.
    const std::size_t which = object.singleCase(releaseCases);
    const KeyedDecoder payload = object.nested(releaseCases[which]);
    switch (which) {
    case 0:
        return ReleaseSessionResult::releasedWithoutOverride();
    case 1:
        return ReleaseSessionResult::restored(payload.decode<RestorationResult>("_0"));
    default:
        return ReleaseSessionResult::rejected(payload.decode<ReleaseSessionRejection>("_0"));
    }
}

void encodeValue(CodingValue& out, const UpdateControlResult& value) {
    using Result = UpdateControlResult;
    // Applied and raised write the receipt under "_0" and the lease under "renewedLease".
    // ApplicationFailed writes the reason under "_0" and the restoration under "restoration". The
    // remaining five cases use "_0" alone.
    std::visit(
        Overloaded{
            [&](const Result::Applied& applied) {
                // For example: {"applied": {"_0": {"sequence": 4, "demand": 5000, "kind": ...},
                // "renewedLease": nanoseconds}}.
                encodeCase(out, updateCases[0], applied.receipt, "renewedLease", applied.renewedLease);
            },
            [&](const Result::Raised& raised) {
                encodeCase(out, updateCases[1], raised.receipt, "renewedLease", raised.renewedLease);
            },
            [&](const Result::Duplicate& duplicate) { encodeCase(out, updateCases[2], duplicate.receipt); },
            [&](const Result::Expired& expired) { encodeCase(out, updateCases[3], expired.restoration); },
            [&](const Result::ExpiredDuringIO& expired) {
                encodeCase(out, updateCases[4], expired.restoration);
            },
            [&](const Result::Relinquished& relinquished) {
                encodeCase(out, updateCases[5], relinquished.restoration);
            },
            [&](const Result::Rejected& rejected) { encodeCase(out, updateCases[6], rejected.reason); },
            [&](const Result::ApplicationFailed& failed) {
                encodeCase(out, updateCases[7], failed.reason, "restoration", failed.restoration);
            }},
        value.value);
}
UpdateControlResult decodeValue(const Decoder& in, As<UpdateControlResult>) {
    const KeyedDecoder object(in);
    // The switch below has to follow updateCases' order of eight names.
    const std::size_t which = object.singleCase(updateCases);
    const KeyedDecoder payload = object.nested(updateCases[which]);
    switch (which) {
    case 0: {
        // The receipt is decoded before the lease, in the order the two keys are encoded.
        auto receipt = payload.decode<ControlApplicationReceipt>("_0");
        return UpdateControlResult::applied(receipt, payload.decode<LeaseDuration>("renewedLease"));
    }
    case 1: {
        auto receipt = payload.decode<ControlApplicationReceipt>("_0");
        return UpdateControlResult::raised(receipt, payload.decode<LeaseDuration>("renewedLease"));
    }
    case 2:
        return UpdateControlResult::duplicate(payload.decode<ControlApplicationReceipt>("_0"));
    case 3:
        // Positions 3 to 5 each carry only a RestorationResult and differ solely by case name.
        return UpdateControlResult::expired(payload.decode<RestorationResult>("_0"));
    case 4:
        return UpdateControlResult::expiredDuringIO(payload.decode<RestorationResult>("_0"));
    case 5:
        return UpdateControlResult::relinquished(payload.decode<RestorationResult>("_0"));
    case 6:
        return UpdateControlResult::rejected(payload.decode<UpdateControlRejection>("_0"));
    // Position 7, applicationFailed. The reason is read first, then the restoration under its
    // label.
    default: {
        auto reason = payload.decode<ControlApplyFailureReason>("_0");
        return UpdateControlResult::applicationFailed(reason,
                                                      payload.decode<RestorationResult>("restoration"));
    }
    }
}

void encodeValue(CodingValue& out, const RestoreSystemControlResult& value) {
    std::visit(Overloaded{[&](const RestoreSystemControlResult::Restored& restored) {
                              encodeCase(out, restoreCases[0], restored.restoration);
                          },
                          [&](const RestoreSystemControlResult::Rejected& rejected) {
                              encodeCase(out, restoreCases[1], rejected.reason);
                          }},
               value.value);
}
RestoreSystemControlResult decodeValue(const Decoder& in, As<RestoreSystemControlResult>) {
    const KeyedDecoder object(in);
    // Only two cases exist, so an if on position 0 replaces the switch.
    const std::size_t which = object.singleCase(restoreCases);
    const KeyedDecoder payload = object.nested(restoreCases[which]);
    if (which == 0) {
        return RestoreSystemControlResult::restored(payload.decode<RestorationResult>("_0"));
    }
    // Any position other than 0 can only be rejected.
    return RestoreSystemControlResult::rejected(payload.decode<RestoreRequestRejection>("_0"));
}

} // namespace orvella
