// Construction, ownership and keyed coding of cooling-history samples.
#include <DomainModels/CoolingHistorySample.hpp>
#include <DomainModels/CoolingReasonCodes.hpp>
#include <DomainModels/HostSample.hpp>
#include <RuntimePrimitives/RawValueTable.hpp>
#include <utility>

namespace orvella {
std::string_view rawValue(CoolingOwnership ownership) {
    return rawValueIn(coolingOwnershipCases, ownership);
}

std::optional<CoolingOwnership> coolingOwnershipFromRawValue(std::string_view raw) {
    return caseWithRawValue(coolingOwnershipCases, raw);
}

// Ten phases condense to four owners. appleOwned maps to appleSystem and active to application.
// The three awaiting-helper phases and maintenance map to transition. The remaining four, and any
// value outside the enumeration, fall through to unavailable. Every case is named with no default,
// so a compiler switch warning can flag a phase added later.
CoolingOwnership coolingOwnership(CoolingControlPhase phase) {
    switch (phase) {
    case CoolingControlPhase::appleOwned:
        return CoolingOwnership::appleSystem;
    case CoolingControlPhase::active:
        return CoolingOwnership::application;
    case CoolingControlPhase::awaitingHelperRegistration:
    case CoolingControlPhase::awaitingHelperApproval:
    case CoolingControlPhase::awaitingHelperAuthentication:
    case CoolingControlPhase::maintenance:
        return CoolingOwnership::transition;
    case CoolingControlPhase::ownershipUnknown:
    case CoolingControlPhase::shadowOnly:
    case CoolingControlPhase::degraded:
    case CoolingControlPhase::faulted:
        break;
    }
    return CoolingOwnership::unavailable;
}

void encodeValue(CodingValue& out, CoolingOwnership ownership) {
    encodeValue(out, rawValue(ownership));
}

CoolingOwnership decodeValue(const Decoder& in, As<CoolingOwnership>) {
    return decodeStringRawValue<CoolingOwnership>(in, "CoolingOwnership", coolingOwnershipFromRawValue);
}

// Stores the fields exactly as given, with no limits. It is reached from the Fields constructor
// after that constructor has applied the limits, and from decodeValue.
CoolingHistorySample::CoolingHistorySample(AsRead, Fields fields)
    : timestamp_(fields.timestamp), wallTime_(fields.wallTime), normalizedDemand_(fields.normalizedDemand),
      phase_(fields.phase), requestedProfile_(fields.requestedProfile),
      effectiveProfile_(fields.effectiveProfile), reasonCodes_(std::move(fields.reasonCodes)) {}

// Limits the demand and reason codes, then hands the result to the AsRead constructor, which is
// the only place the members are set.
CoolingHistorySample::CoolingHistorySample(Fields fields)
    : CoolingHistorySample(
          AsRead{}, Fields{
                        .timestamp = fields.timestamp,
                        .wallTime = fields.wallTime,
                        .normalizedDemand = cooling_codes::limitedOptionalDemand(fields.normalizedDemand),
                        .phase = fields.phase,
                        .requestedProfile = fields.requestedProfile,
                        .effectiveProfile = fields.effectiveProfile,
                        .reasonCodes = cooling_codes::limited(std::move(fields.reasonCodes)),
                    }) {}

// Delegates to the Fields constructor, so the state's already limited demand and codes pass
// through the limits again. std::optional(...) gives both arms of each conditional the same type.
// With no state, both profiles are absent and ownership() reports unavailable.
CoolingHistorySample::CoolingHistorySample(const HostSample& host,
                                           const std::optional<CoolingControlState>& state)
    : CoolingHistorySample(Fields{
          .timestamp = host.timestamp,
          .wallTime = host.wallTime,
          .normalizedDemand = state ? state->evaluatedDemand() : std::nullopt,
          .phase = state ? state->phase() : CoolingControlPhase::ownershipUnknown,
          .requestedProfile = state ? std::optional(state->requestedProfile()) : std::nullopt,
          .effectiveProfile = state ? std::optional(state->effectiveProfile()) : std::nullopt,
          .reasonCodes = state ? state->reasonCodes() : std::vector<std::string>{},
      }) {}

// Written out rather than defaulted so that reason codes compare through
// cooling_codes::listsEqual. Every other member uses its own ==.
bool operator==(const CoolingHistorySample& a, const CoolingHistorySample& b) {
    return a.timestamp_ == b.timestamp_ && a.wallTime_ == b.wallTime_ &&
           a.normalizedDemand_ == b.normalizedDemand_ && a.phase_ == b.phase_ &&
           a.requestedProfile_ == b.requestedProfile_ && a.effectiveProfile_ == b.effectiveProfile_ &&
           cooling_codes::listsEqual(a.reasonCodes_, b.reasonCodes_);
}

// reasonCodes is always written, even when empty, because the decoder reads that key with no
// default. The three optional fields are left out when absent.
void encodeValue(CodingValue& out, const CoolingHistorySample& sample) {
    KeyedEncoder encoder(out);
    encoder.encode("timestamp", sample.timestamp());
    encoder.encode("wallTime", sample.wallTime());
    encoder.encodeIfPresent("normalizedDemand", sample.normalizedDemand());
    encoder.encode("phase", sample.phase());
    encoder.encodeIfPresent("requestedProfile", sample.requestedProfile());
    encoder.encodeIfPresent("effectiveProfile", sample.effectiveProfile());
    encoder.encode("reasonCodes", sample.reasonCodes());
}

// Unlike the CoolingControlState decoder, this reads reasonCodes with decode rather than decodeOr,
// so the key must be present. The AsRead constructor then keeps whatever was stored, including
// values outside the limits.
CoolingHistorySample decodeValue(const Decoder& in, As<CoolingHistorySample>) {
    const KeyedDecoder decoder(in);
    // Designated initializers are evaluated in order, so the keys are read in the order they are written.
    return CoolingHistorySample(
        CoolingHistorySample::AsRead{},
        CoolingHistorySample::Fields{
            .timestamp = decoder.decode<MonotonicInstant>("timestamp"),
            .wallTime = decoder.decode<Date>("wallTime"),
            .normalizedDemand = decoder.decodeIfPresent<double>("normalizedDemand"),
            .phase = decoder.decode<CoolingControlPhase>("phase"),
            .requestedProfile = decoder.decodeIfPresent<CoolingProfile>("requestedProfile"),
            .effectiveProfile = decoder.decodeIfPresent<CoolingProfile>("effectiveProfile"),
            .reasonCodes = decoder.decode<std::vector<std::string>>("reasonCodes"),
        });
}

} // namespace orvella
