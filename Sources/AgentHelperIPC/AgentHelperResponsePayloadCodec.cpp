// Writing and strictly reading response payloads.
#include <AgentHelperIPC/AgentHelperResponsePayloadCodec.hpp>
#include <RuntimePrimitives/Overloaded.hpp>
#include <RuntimePrimitives/RawValueTable.hpp>
#include <optional>

namespace orvella {
namespace {

// Case of a wire code pinned in the enumeration's table; 0 and every unpinned code are malformed.
template <typename Enumeration, std::size_t count>
Enumeration caseOf(const EnumCaseTable<Enumeration, std::string_view, count>& table, std::uint8_t code) {
    // caseWithWireCode gives an empty optional when the byte matches no pinned case, so every
    // caller of caseOf gets either a valid case or the malformedPayload exception. It never gets a
    // default value.
    const auto value = caseWithWireCode(table, code);
    if (!value) {
        throwMalformedPayload();
    }
    return *value;
}

// Writes 1 for true and 0 for false, the only two bytes readBool accepts back.
std::uint8_t boolByte(bool value) {
    return value ? 1 : 0;
}

// Only 0 and 1 are accepted. A byte such as 2 or 255 is malformed rather than read as true, so
// each bool has exactly one encoding.
bool readBool(AgentHelperWireReader& reader) {
    switch (reader.readUInt8()) {
    case 0:
        return false;
    case 1:
        return true;
    default:
        throwMalformedPayload();
    }
}

// Restoration tags: notRequired 1, appleOwnershipVerified 2, ...RecordPending 3, hardwareFault 4 + fault.
void writeRestoration(AgentHelperWireWriter& writer, const RestorationResult& restoration) {
    // A restoration takes one tag byte, and a second byte with the fault's pinned code only for
    // hardwareFault. readRestoration must keep these tags and this order.
    std::visit(Overloaded{[&](const RestorationResult::NotRequired&) { writer.appendByte(1); },
                          [&](const RestorationResult::AppleOwnershipVerified&) { writer.appendByte(2); },
                          [&](const RestorationResult::AppleOwnershipVerifiedRecordPending&) {
                              writer.appendByte(3);
                          },
                          [&](const RestorationResult::HardwareFault& fault) {
                              writer.appendByte(4);
                              writer.appendByte(wireCodeIn(restorationFaultCases, fault.fault));
                          }},
               restoration.value);
}

// Mirrors writeRestoration tag for tag. A tag of 0 or above 4 is malformed, and tag 4 reads one
// more byte, which must be a pinned restorationFaultCases code.
RestorationResult readRestoration(AgentHelperWireReader& reader) {
    switch (reader.readUInt8()) {
    case 1:
        return RestorationResult::notRequired();
    case 2:
        return RestorationResult::appleOwnershipVerified();
    case 3:
        return RestorationResult::appleOwnershipVerifiedRecordPending();
    case 4:
        return RestorationResult::hardwareFault(caseOf(restorationFaultCases, reader.readUInt8()));
    default:
        throwMalformedPayload();
    }
}

// A grant is the session's UUID followed by the lease's raw value. readGrant reads the lease back
// as a 64-bit nanosecond count.
void writeGrant(AgentHelperWireWriter& writer, const SessionGrant& grant) {
    writer.append(grant.sessionID.rawValue());
    writer.append(grant.grantedLease.rawValue());
}

// The UUID is read into a local first so that its bytes are consumed before the lease's. The lease
// is rebuilt through validatingNanoseconds rather than taken raw.
SessionGrant readGrant(AgentHelperWireReader& reader) {
    const SessionID sessionID{reader.readUUID()};
    return SessionGrant{sessionID, LeaseDuration::validatingNanoseconds(reader.readUInt64())};
}

// A receipt is the sequence, the demand and a kind code, in that order. readReceipt reads them
// back as 64, 16 and 8 bits.
void writeReceipt(AgentHelperWireWriter& writer, const ControlApplicationReceipt& receipt) {
    writer.append(receipt.sequence.rawValue());
    writer.append(receipt.demand.rawValue());
    writer.appendByte(wireCodeIn(controlApplicationKindCases, receipt.kind));
}

// Each field fails before the next one is read.
ControlApplicationReceipt readReceipt(AgentHelperWireReader& reader) {
    // Reading into named locals fixes the order of the three reads. Function-call arguments would
    // be evaluated in an unspecified order and could read the bytes out of sequence.
    const auto sequence = ControlSequence::validating(reader.readUInt64());
    const auto demand = NormalizedDemand::validating(reader.readUInt16());
    const auto kind = caseOf(controlApplicationKindCases, reader.readUInt8());
    return ControlApplicationReceipt{sequence, demand, kind};
}

// The health payload is the version's major and minor, then the state, the two flags and the
// adapter profile. readHealth reads them back as two 16-bit values and four single bytes.
void writeHealth(AgentHelperWireWriter& writer, const AgentHelperHealthSnapshot& snapshot) {
    writer.append(snapshot.protocolVersion.major);
    writer.append(snapshot.protocolVersion.minor);
    writer.appendByte(rawValue(snapshot.state));
    writer.appendByte(boolByte(snapshot.sessionActive));
    writer.appendByte(boolByte(snapshot.overrideMayBeActive));
    writer.appendByte(rawValue(snapshot.adapterProfile));
}

// Each field is checked as it is read, so the first bad one decides the failure. The checks are
// the version, then the state, then the flags, then the profile.
AgentHelperHealthSnapshot readHealth(AgentHelperWireReader& reader) {
    const std::uint16_t major = reader.readUInt16();
    const std::uint16_t minor = reader.readUInt16();
    // Inside a payload a foreign version is a malformed payload, not an unsupported protocol.
    if (AgentHelperProtocolVersion{major, minor} != AgentHelperProtocolVersion::current) {
        throwMalformedPayload();
    }
    // A state byte that agentHelperHealthStateFromRaw does not recognise yields an empty optional
    // and fails the payload.
    const auto state = agentHelperHealthStateFromRaw(reader.readUInt8());
    if (!state) {
        throwMalformedPayload();
    }
    const bool sessionActive = readBool(reader);
    const bool overrideMayBeActive = readBool(reader);
    const auto profile = agentHelperAdapterProfileFromRaw(reader.readUInt8());
    if (!profile) {
        throwMalformedPayload();
    }
    // The version is rebuilt as current rather than from major and minor. The check above has
    // already proved the two equal.
    return AgentHelperHealthSnapshot{.protocolVersion = AgentHelperProtocolVersion::current,
                                     .state = *state,
                                     .sessionActive = sessionActive,
                                     .overrideMayBeActive = overrideMayBeActive,
                                     .adapterProfile = *profile};
}

// Acquisition tags: 1 acquired and 2 duplicate, each followed by a grant, and 3 rejected, followed
// by one reason code. The tag alone tells the reader whether a grant follows.
void writeAcquisition(AgentHelperWireWriter& writer, const SessionAcquisitionResult& result) {
    std::visit(Overloaded{[&](const SessionAcquisitionResult::Acquired& acquired) {
                              writer.appendByte(1);
                              writeGrant(writer, acquired.grant);
                          },
                          [&](const SessionAcquisitionResult::Duplicate& duplicate) {
                              writer.appendByte(2);
                              writeGrant(writer, duplicate.grant);
                          },
                          [&](const SessionAcquisitionResult::Rejected& rejected) {
                              writer.appendByte(3);
                              writer.appendByte(
                                  wireCodeIn(sessionAcquisitionRejectionCases, rejected.reason));
                          }},
               result.value);
}

// The rejection code goes through the public acquisitionRejection map, which applies the same
// pinned-code check as caseOf.
SessionAcquisitionResult readAcquisition(AgentHelperWireReader& reader) {
    switch (reader.readUInt8()) {
    case 1:
        return SessionAcquisitionResult::acquired(readGrant(reader));
    case 2:
        return SessionAcquisitionResult::duplicate(readGrant(reader));
    case 3:
        return SessionAcquisitionResult::rejected(
            AgentHelperResponsePayloadCodec::acquisitionRejection(reader.readUInt8()));
    default:
        throwMalformedPayload();
    }
}

// Update tags 1 to 8. Applied and raised carry a receipt and a renewed lease, duplicate carries a
// receipt only, and the three expiry and relinquish cases carry a restoration. Rejected carries a
// reason code, and applicationFailed carries a reason code then a restoration.
void writeUpdate(AgentHelperWireWriter& writer, const UpdateControlResult& result) {
    using Result = UpdateControlResult;
    // Applied and raised have the same byte layout and differ only in the tag, so the tag must
    // stay distinct for the reader to tell them apart.
    std::visit(Overloaded{[&](const Result::Applied& applied) {
                              writer.appendByte(1);
                              writeReceipt(writer, applied.receipt);
                              writer.append(applied.renewedLease.rawValue());
                          },
                          [&](const Result::Raised& raised) {
                              writer.appendByte(2);
                              writeReceipt(writer, raised.receipt);
                              writer.append(raised.renewedLease.rawValue());
                          },
                          [&](const Result::Duplicate& duplicate) {
                              writer.appendByte(3);
                              writeReceipt(writer, duplicate.receipt);
                          },
                          [&](const Result::Expired& expired) {
                              writer.appendByte(4);
                              writeRestoration(writer, expired.restoration);
                          },
                          [&](const Result::ExpiredDuringIO& expired) {
                              writer.appendByte(5);
                              writeRestoration(writer, expired.restoration);
                          },
                          [&](const Result::Relinquished& relinquished) {
                              writer.appendByte(6);
                              writeRestoration(writer, relinquished.restoration);
                          },
                          [&](const Result::Rejected& rejected) {
                              writer.appendByte(7);
                              writer.appendByte(wireCodeIn(updateControlRejectionCases, rejected.reason));
                          },
                          [&](const Result::ApplicationFailed& failed) {
                              writer.appendByte(8);
                              writer.appendByte(wireCodeIn(controlApplyFailureReasonCases, failed.reason));
                              writeRestoration(writer, failed.restoration);
                          }},
               result.value);
}

// Each case reads exactly the fields its tag promises in writeUpdate. A tag of 0 or above 8 is
// malformed.
UpdateControlResult readUpdate(AgentHelperWireReader& reader) {
    switch (reader.readUInt8()) {
    case 1: {
        // The receipt is read into a local so that its bytes are consumed before the lease that
        // follows it. The braces give that local its own case scope.
        const auto receipt = readReceipt(reader);
        return UpdateControlResult::applied(receipt,
                                            LeaseDuration::validatingNanoseconds(reader.readUInt64()));
    }
    case 2: {
        const auto receipt = readReceipt(reader);
        return UpdateControlResult::raised(receipt,
                                           LeaseDuration::validatingNanoseconds(reader.readUInt64()));
    }
    case 3:
        return UpdateControlResult::duplicate(readReceipt(reader));
    case 4:
        return UpdateControlResult::expired(readRestoration(reader));
    case 5:
        return UpdateControlResult::expiredDuringIO(readRestoration(reader));
    case 6:
        return UpdateControlResult::relinquished(readRestoration(reader));
    case 7:
        return UpdateControlResult::rejected(
            AgentHelperResponsePayloadCodec::updateRejection(reader.readUInt8()));
    case 8: {
        // The reason is read before the restoration, matching the write order in writeUpdate. Two
        // reads passed as arguments would otherwise run in unspecified order.
        const auto reason = AgentHelperResponsePayloadCodec::controlApplyFailure(reader.readUInt8());
        return UpdateControlResult::applicationFailed(reason, readRestoration(reader));
    }
    default:
        throwMalformedPayload();
    }
}

// Restore-response tags: 1 restored, followed by a restoration, and 2 rejected, followed by a
// restoreRequestRejectionCases code.
void writeRestorationResponse(AgentHelperWireWriter& writer, const RestoreSystemControlResult& result) {
    std::visit(Overloaded{[&](const RestoreSystemControlResult::Restored& restored) {
                              writer.appendByte(1);
                              writeRestoration(writer, restored.restoration);
                          },
                          [&](const RestoreSystemControlResult::Rejected& rejected) {
                              writer.appendByte(2);
                              writer.appendByte(wireCodeIn(restoreRequestRejectionCases, rejected.reason));
                          }},
               result.value);
}

// A tag of 0 or above 2 is malformed, and the rejection code must be a pinned case.
RestoreSystemControlResult readRestorationResponse(AgentHelperWireReader& reader) {
    switch (reader.readUInt8()) {
    case 1:
        return RestoreSystemControlResult::restored(readRestoration(reader));
    case 2:
        return RestoreSystemControlResult::rejected(caseOf(restoreRequestRejectionCases, reader.readUInt8()));
    default:
        throwMalformedPayload();
    }
}

// Release tags: 1 releasedWithoutOverride with no further bytes, 2 restored with a restoration,
// and 3 rejected with a reason code.
void writeRelease(AgentHelperWireWriter& writer, const ReleaseSessionResult& result) {
    std::visit(Overloaded{[&](const ReleaseSessionResult::ReleasedWithoutOverride&) { writer.appendByte(1); },
                          [&](const ReleaseSessionResult::Restored& restored) {
                              writer.appendByte(2);
                              writeRestoration(writer, restored.restoration);
                          },
                          [&](const ReleaseSessionResult::Rejected& rejected) {
                              writer.appendByte(3);
                              writer.appendByte(wireCodeIn(releaseSessionRejectionCases, rejected.reason));
                          }},
               result.value);
}

// For example, the bytes 03 followed by an unpinned code fail in caseOf. The single byte 01
// decodes as releasedWithoutOverride.
ReleaseSessionResult readRelease(AgentHelperWireReader& reader) {
    switch (reader.readUInt8()) {
    case 1:
        return ReleaseSessionResult::releasedWithoutOverride();
    case 2:
        return ReleaseSessionResult::restored(readRestoration(reader));
    case 3:
        return ReleaseSessionResult::rejected(caseOf(releaseSessionRejectionCases, reader.readUInt8()));
    default:
        throwMalformedPayload();
    }
}

// The payload carries no operation of its own. The operation from the frame header picks the
// reader, so the same bytes mean different results under different operations.
AgentHelperWireResponse decodeResponseFields(AgentHelperWireOperation operation,
                                             AgentHelperWireReader& reader) {
    switch (operation) {
    case AgentHelperWireOperation::acquire:
        return AgentHelperWireResponse::acquisition(readAcquisition(reader));
    case AgentHelperWireOperation::update:
        return AgentHelperWireResponse::update(readUpdate(reader));
    case AgentHelperWireOperation::restore:
        return AgentHelperWireResponse::restoration(readRestorationResponse(reader));
    case AgentHelperWireOperation::release:
        return AgentHelperWireResponse::release(readRelease(reader));
    case AgentHelperWireOperation::health:
        return AgentHelperWireResponse::health(readHealth(reader));
    }
    // Reached only when operation holds a value outside the five named enumerators.
    throwMalformedPayload();
}

} // namespace

// These three maps wrap caseOf with one table each. The file's own readers use them too, so public
// and internal decoding apply the same pinned-code rule.
SessionAcquisitionRejection AgentHelperResponsePayloadCodec::acquisitionRejection(std::uint8_t code) {
    return caseOf(sessionAcquisitionRejectionCases, code);
}

UpdateControlRejection AgentHelperResponsePayloadCodec::updateRejection(std::uint8_t code) {
    return caseOf(updateControlRejectionCases, code);
}

ControlApplyFailureReason AgentHelperResponsePayloadCodec::controlApplyFailure(std::uint8_t code) {
    return caseOf(controlApplyFailureReasonCases, code);
}

// The standalone form: it fills a fresh writer and hands over its bytes.
AgentHelperBytes AgentHelperResponsePayloadCodec::encode(const AgentHelperWireResponse& response) const {
    AgentHelperWireWriter writer;
    encode(response, writer);
    return std::move(writer).finish();
}

// The variant's active alternative picks the writer. No operation byte is written, because the
// frame header already carries it.
void AgentHelperResponsePayloadCodec::encode(const AgentHelperWireResponse& response,
                                             AgentHelperWireWriter& writer) const {
    std::visit(
        Overloaded{
            [&](const AgentHelperWireResponse::Health& health) { writeHealth(writer, health.snapshot); },
            [&](const AgentHelperWireResponse::Acquisition& acquisition) {
                writeAcquisition(writer, acquisition.result);
            },
            [&](const AgentHelperWireResponse::Update& update) { writeUpdate(writer, update.result); },
            [&](const AgentHelperWireResponse::Restoration& restoration) {
                writeRestorationResponse(writer, restoration.result);
            },
            [&](const AgentHelperWireResponse::Release& release) { writeRelease(writer, release.result); }},
        response.value);
}

// The result leaves the callback through the optional and is dereferenced only after
// readWholePayload returns.
AgentHelperWireResponse AgentHelperResponsePayloadCodec::decode(AgentHelperWireOperation operation,
                                                                std::span<const std::uint8_t> payload) const {
    std::optional<AgentHelperWireResponse> decoded;
    readWholePayload(
        payload, [&](AgentHelperWireReader& reader) { decoded = decodeResponseFields(operation, reader); });
    return *std::move(decoded);
}

} // namespace orvella
