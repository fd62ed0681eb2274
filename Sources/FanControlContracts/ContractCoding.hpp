// Keyed coding of the contract values and messages (JSON or property lists through PlatformCoding).
// The agent-helper frames do not use it; they carry these values in their own binary layouts.
// Identifiers are {"rawValue": UUID}; sequences, leases and demands bare numbers; a digest bare data;
// records keyed by field name; raw-valued enumerations their case name; results one-key objects
// {"case": {"_0": payload, label: value}}. Decoding re-validates: a zero sequence throws
// ControlSequenceError, a demand above 10000 NormalizedDemandError, and so on.
#pragma once

#include <FanControlContracts/ControlUpdate.hpp>
#include <FanControlContracts/SessionAcquisition.hpp>
#include <FanControlContracts/SessionRelease.hpp>
#include <FanControlContracts/SystemControlRestoration.hpp>
#include <Platform/Coding/Decoder.hpp>
#include <Platform/Coding/Encoder.hpp>

namespace orvella {

// One encodeValue overload per contract type, called by the keyed encoders whenever a field of
// that type is encoded. The definitions and wire shapes are in ContractCoding.cpp.
void encodeValue(CodingValue& out, const RequestID& value);
void encodeValue(CodingValue& out, const SessionID& value);
void encodeValue(CodingValue& out, const ClientInstanceID& value);
// Sequence, lease and demand are taken by value and written as bare numbers. The identifiers and
// the digest are taken by reference.
void encodeValue(CodingValue& out, ControlSequence value);
void encodeValue(CodingValue& out, LeaseDuration value);
void encodeValue(CodingValue& out, NormalizedDemand value);
void encodeValue(CodingValue& out, const ReasonDigest& value);
// Overloads for records such as requests and grants. Each writes an object keyed by field name.
void encodeValue(CodingValue& out, const AcquireSessionRequest& value);
void encodeValue(CodingValue& out, const SessionGrant& value);
void encodeValue(CodingValue& out, const ReleaseSessionRequest& value);
// Each enumeration overload writes the case's raw-value string. Each result overload writes a
// single key named after its case.
void encodeValue(CodingValue& out, SessionAcquisitionRejection value);
void encodeValue(CodingValue& out, const SessionAcquisitionResult& value);
void encodeValue(CodingValue& out, ReleaseSessionRejection value);
void encodeValue(CodingValue& out, const ReleaseSessionResult& value);
void encodeValue(CodingValue& out, RestorationFault value);
// RestorationResult is also nested inside the release, update and restore results, so all three
// depend on this overload.
void encodeValue(CodingValue& out, const RestorationResult& value);
void encodeValue(CodingValue& out, const ControlUpdateRequest& value);
void encodeValue(CodingValue& out, ControlApplicationKind value);
void encodeValue(CodingValue& out, const ControlApplicationReceipt& value);
void encodeValue(CodingValue& out, UpdateControlRejection value);
void encodeValue(CodingValue& out, ControlApplyFailureReason value);
void encodeValue(CodingValue& out, const UpdateControlResult& value);
void encodeValue(CodingValue& out, const RestoreSystemControlRequest& value);
void encodeValue(CodingValue& out, RestoreRequestRejection value);
void encodeValue(CodingValue& out, const RestoreSystemControlResult& value);

// Each decoder is chosen by its As<T> tag, because overloads cannot differ by return type alone.
RequestID decodeValue(const Decoder& in, As<RequestID>);
SessionID decodeValue(const Decoder& in, As<SessionID>);
ClientInstanceID decodeValue(const Decoder& in, As<ClientInstanceID>);
// These three pass the decoded number through the type's validating maker, so an out-of-range
// value is refused here rather than later.
ControlSequence decodeValue(const Decoder& in, As<ControlSequence>);
LeaseDuration decodeValue(const Decoder& in, As<LeaseDuration>);
NormalizedDemand decodeValue(const Decoder& in, As<NormalizedDemand>);
ReasonDigest decodeValue(const Decoder& in, As<ReasonDigest>);
// Record decoders read every field by its key name, so those names are part of the format on both
// sides.
AcquireSessionRequest decodeValue(const Decoder& in, As<AcquireSessionRequest>);
SessionGrant decodeValue(const Decoder& in, As<SessionGrant>);
ReleaseSessionRequest decodeValue(const Decoder& in, As<ReleaseSessionRequest>);
SessionAcquisitionRejection decodeValue(const Decoder& in, As<SessionAcquisitionRejection>);
// Result decoders find the case by its single key, then read the payload under "_0" and any
// labelled key.
SessionAcquisitionResult decodeValue(const Decoder& in, As<SessionAcquisitionResult>);
ReleaseSessionRejection decodeValue(const Decoder& in, As<ReleaseSessionRejection>);
ReleaseSessionResult decodeValue(const Decoder& in, As<ReleaseSessionResult>);
RestorationFault decodeValue(const Decoder& in, As<RestorationFault>);
RestorationResult decodeValue(const Decoder& in, As<RestorationResult>);
ControlUpdateRequest decodeValue(const Decoder& in, As<ControlUpdateRequest>);
ControlApplicationKind decodeValue(const Decoder& in, As<ControlApplicationKind>);
ControlApplicationReceipt decodeValue(const Decoder& in, As<ControlApplicationReceipt>);
UpdateControlRejection decodeValue(const Decoder& in, As<UpdateControlRejection>);
ControlApplyFailureReason decodeValue(const Decoder& in, As<ControlApplyFailureReason>);
UpdateControlResult decodeValue(const Decoder& in, As<UpdateControlResult>);
// The request's session is optional in both directions.
RestoreSystemControlRequest decodeValue(const Decoder& in, As<RestoreSystemControlRequest>);
RestoreRequestRejection decodeValue(const Decoder& in, As<RestoreRequestRejection>);
// Only restored and rejected are known cases for this result.
RestoreSystemControlResult decodeValue(const Decoder& in, As<RestoreSystemControlResult>);

} // namespace orvella
