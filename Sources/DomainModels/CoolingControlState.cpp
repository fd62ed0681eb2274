// Raw values, normalising construction and comparison of the cooling control state and its parts.
#include <DomainModels/CoolingControlState.hpp>
#include <DomainModels/CoolingReasonCodes.hpp>
#include <Platform/Text/Text.hpp>
#include <RuntimePrimitives/RawValueTable.hpp>
#include <algorithm>
#include <cstddef>
#include <utility>

namespace orvella {

// Each rawValue and FromRawValue pair below reads the case table declared in the header, so the
// strings written and the strings accepted come from the same rows.
std::string_view rawValue(CoolingControlPhase phase) {
    return rawValueIn(coolingControlPhaseCases, phase);
}
std::optional<CoolingControlPhase> coolingControlPhaseFromRawValue(std::string_view raw) {
    return caseWithRawValue(coolingControlPhaseCases, raw);
}

std::string_view rawValue(HelperProvisioningStatus status) {
    return rawValueIn(helperProvisioningStatusCases, status);
}
std::optional<HelperProvisioningStatus> helperProvisioningStatusFromRawValue(std::string_view raw) {
    return caseWithRawValue(helperProvisioningStatusCases, raw);
}

std::string_view rawValue(CoolingControlBlockerCode code) {
    return rawValueIn(coolingControlBlockerCodeCases, code);
}
std::optional<CoolingControlBlockerCode> coolingControlBlockerCodeFromRawValue(std::string_view raw) {
    return caseWithRawValue(coolingControlBlockerCodeCases, raw);
}

std::string_view rawValue(CoolingControlFailureCode code) {
    return rawValueIn(coolingControlFailureCodeCases, code);
}
std::optional<CoolingControlFailureCode> coolingControlFailureCodeFromRawValue(std::string_view raw) {
    return caseWithRawValue(coolingControlFailureCodeCases, raw);
}

// Only a present detail longer than maximumDetailLength bytes is shortened. An absent detail stays
// absent, and an empty string stays an empty string rather than becoming absent.
CoolingControlBlocker::CoolingControlBlocker(CoolingControlBlockerCode code,
                                             std::optional<std::string> detail)
    : code_(code), detail_(std::move(detail)) {
    // A detail of at most 240 bytes cannot hold more than 240 characters.
    if (detail_ && detail_->size() > maximumDetailLength) {
        detail_ = text::prefixCharacters(*detail_, maximumDetailLength);
    }
}

// Two blockers match when their codes match and their details are either both absent, or both
// present and equal under text::canonicallyEqual rather than byte comparison. A present detail
// never equals an absent one, even when it is the empty string.
bool operator==(const CoolingControlBlocker& a, const CoolingControlBlocker& b) {
    if (a.code_ != b.code_ || a.detail_.has_value() != b.detail_.has_value()) {
        return false;
    }
    return !a.detail_ || text::canonicallyEqual(*a.detail_, *b.detail_);
}

// The remaining time is clamped, not rejected. std::min compares it with rawValue(duration) as a
// std::uint16_t, so with a duration whose raw value is 600, a remainingSeconds of 900 is stored as
// 600 while 45 stays 45.
CoolNowStatus::CoolNowStatus(CoolNowDuration duration, std::uint16_t remainingSeconds,
                             CoolingProfile returnProfile)
    : duration_(duration), remainingSeconds_(std::min(remainingSeconds, rawValue(duration))),
      returnProfile_(returnProfile) {}

// Every state passes through here, including decoded ones. The demand and reason codes go through
// the cooling_codes limits, and blockers are cut to the first maximumBlockerCount in their given
// order.
CoolingControlState::CoolingControlState(Fields fields)
    : preferenceRevision_(fields.preferenceRevision), requestedProfile_(fields.requestedProfile),
      effectiveProfile_(fields.effectiveProfile), phase_(fields.phase), helperStatus_(fields.helperStatus),
      evaluatedDemand_(cooling_codes::limitedOptionalDemand(fields.evaluatedDemand)),
      reasonCodes_(cooling_codes::limited(std::move(fields.reasonCodes))),
      blockers_(std::move(fields.blockers)), coolNow_(fields.coolNow),
      lastControlFailure_(fields.lastControlFailure) {
    // With 20 blockers, erase removes indices 16 to 19 and keeps 0 to 15. With 16 or fewer,
    // nothing is erased.
    if (blockers_.size() > maximumBlockerCount) {
        blockers_.erase(blockers_.begin() + maximumBlockerCount, blockers_.end());
    }
}

// Enumerations are written as their raw-value strings, not as numbers. Reordering cases therefore
// leaves coded data unchanged, but changing a raw string does not.
void encodeValue(CodingValue& out, CoolingControlPhase phase) {
    encodeValue(out, rawValue(phase));
}
// Passes the type name and the matching lookup to decodeStringRawValue, which decides what a
// string naming no phase produces.
CoolingControlPhase decodeValue(const Decoder& in, As<CoolingControlPhase>) {
    return decodeStringRawValue<CoolingControlPhase>(in, "CoolingControlPhase",
                                                     coolingControlPhaseFromRawValue);
}

void encodeValue(CodingValue& out, HelperProvisioningStatus status) {
    encodeValue(out, rawValue(status));
}
HelperProvisioningStatus decodeValue(const Decoder& in, As<HelperProvisioningStatus>) {
    return decodeStringRawValue<HelperProvisioningStatus>(in, "HelperProvisioningStatus",
                                                          helperProvisioningStatusFromRawValue);
}

void encodeValue(CodingValue& out, CoolingControlBlockerCode code) {
    encodeValue(out, rawValue(code));
}
CoolingControlBlockerCode decodeValue(const Decoder& in, As<CoolingControlBlockerCode>) {
    return decodeStringRawValue<CoolingControlBlockerCode>(in, "CoolingControlBlockerCode",
                                                           coolingControlBlockerCodeFromRawValue);
}

void encodeValue(CodingValue& out, CoolingControlFailureCode code) {
    encodeValue(out, rawValue(code));
}
// Unlike the three decoders above, an unrecognised string becomes
// CoolingControlFailureCode::unknown. Encoding that value again writes "unknown", so the
// unrecognised string is not kept through a round trip.
CoolingControlFailureCode decodeValue(const Decoder& in, As<CoolingControlFailureCode>) {
    // Failure codes added by a newer peer must not make the whole state unreadable.
    return coolingControlFailureCodeFromRawValue(in.decode<std::string>())
        .value_or(CoolingControlFailureCode::unknown);
}

// An absent detail is left out of the output, and decodeIfPresent on the reading side turns the
// missing key back into an absent detail.
void encodeValue(CodingValue& out, const CoolingControlBlocker& blocker) {
    KeyedEncoder encoder(out);
    encoder.encode("code", blocker.code());
    encoder.encodeIfPresent("detail", blocker.detail());
}

// Goes through the public constructor, so a stored detail longer than maximumDetailLength bytes is
// shortened when read.
CoolingControlBlocker decodeValue(const Decoder& in, As<CoolingControlBlocker>) {
    const KeyedDecoder decoder(in);
    const auto code = decoder.decode<CoolingControlBlockerCode>("code");
    auto detail = decoder.decodeIfPresent<std::string>("detail");
    return CoolingControlBlocker(code, std::move(detail));
}

void encodeValue(CodingValue& out, const CoolNowStatus& status) {
    KeyedEncoder encoder(out);
    encoder.encode("duration", status.duration());
    encoder.encode("remainingSeconds", status.remainingSeconds());
    encoder.encode("returnProfile", status.returnProfile());
}

// remainingSeconds is read as a std::uint16_t and then clamped by the constructor. A stored 900
// against a duration whose raw value is 600 therefore reads back as 600.
CoolNowStatus decodeValue(const Decoder& in, As<CoolNowStatus>) {
    const KeyedDecoder decoder(in);
    const auto duration = decoder.decode<CoolNowDuration>("duration");
    const auto remaining = decoder.decode<std::uint16_t>("remainingSeconds");
    const auto returnProfile = decoder.decode<CoolingProfile>("returnProfile");
    return CoolNowStatus(duration, remaining, returnProfile);
}

// Keys are written in the order decodeValue reads them. The three optional fields are omitted when
// empty, while reasonCodes and blockers are always written, even when empty.
void encodeValue(CodingValue& out, const CoolingControlState& state) {
    KeyedEncoder encoder(out);
    encoder.encode("preferenceRevision", state.preferenceRevision());
    encoder.encode("requestedProfile", state.requestedProfile());
    encoder.encode("effectiveProfile", state.effectiveProfile());
    encoder.encode("phase", state.phase());
    encoder.encode("helperStatus", state.helperStatus());
    encoder.encodeIfPresent("evaluatedDemand", state.evaluatedDemand());
    encoder.encode("reasonCodes", state.reasonCodes());
    encoder.encode("blockers", state.blockers());
    encoder.encodeIfPresent("coolNow", state.coolNow());
    encoder.encodeIfPresent("lastControlFailure", state.lastControlFailure());
}

// The result is built through the normalising constructor, so data beyond the limits reads back
// limited. For example, 20 stored blockers come back as the first 16.
CoolingControlState decodeValue(const Decoder& in, As<CoolingControlState>) {
    const KeyedDecoder decoder(in);
    // Designated initializers are evaluated in order, so the keys are read in the order they are written.
    return CoolingControlState{CoolingControlState::Fields{
        .preferenceRevision = decoder.decode<std::uint64_t>("preferenceRevision"),
        .requestedProfile = decoder.decode<CoolingProfile>("requestedProfile"),
        .effectiveProfile = decoder.decode<CoolingProfile>("effectiveProfile"),
        .phase = decoder.decode<CoolingControlPhase>("phase"),
        .helperStatus = decoder.decode<HelperProvisioningStatus>("helperStatus"),
        .evaluatedDemand = decoder.decodeIfPresent<double>("evaluatedDemand"),
        .reasonCodes = decoder.decodeOr<std::vector<std::string>>("reasonCodes", {}),
        .blockers = decoder.decodeOr<std::vector<CoolingControlBlocker>>("blockers", {}),
        .coolNow = decoder.decodeIfPresent<CoolNowStatus>("coolNow"),
        .lastControlFailure = decoder.decodeIfPresent<CoolingControlFailureCode>("lastControlFailure"),
    }};
}

// Compares every stored field. Reason codes go through cooling_codes::listsEqual instead of vector
// ==, and blockers use CoolingControlBlocker's operator==, so their details compare canonically.
// Two absent evaluatedDemand_ values match.
bool operator==(const CoolingControlState& a, const CoolingControlState& b) {
    return a.preferenceRevision_ == b.preferenceRevision_ && a.requestedProfile_ == b.requestedProfile_ &&
           a.effectiveProfile_ == b.effectiveProfile_ && a.phase_ == b.phase_ &&
           a.helperStatus_ == b.helperStatus_ && a.evaluatedDemand_ == b.evaluatedDemand_ &&
           cooling_codes::listsEqual(a.reasonCodes_, b.reasonCodes_) && a.blockers_ == b.blockers_ &&
           a.coolNow_ == b.coolNow_ && a.lastControlFailure_ == b.lastControlFailure_;
}

} // namespace orvella
