// Construction, ownership and keyed coding of cooling-history samples.
#include <DomainModels/CoolingHistorySample.hpp>
#include <DomainModels/CoolingReasonCodes.hpp>
#include <DomainModels/HostSample.hpp>
#include <RuntimePrimitives/RawValueTable.hpp>
#include <utility>

namespace orvella {
namespace {

constexpr std::array<std::pair<CoolingOwnership, std::string_view>, 4> ownershipRawValues{{
    {CoolingOwnership::appleSystem, "appleSystem"},
    {CoolingOwnership::application, "application"},
    {CoolingOwnership::transition, "transition"},
    {CoolingOwnership::unavailable, "unavailable"},
}};

} // namespace

std::string_view rawValue(CoolingOwnership ownership) {
    return rawValueIn(ownershipRawValues, ownership);
}

std::optional<CoolingOwnership> coolingOwnershipFromRawValue(std::string_view raw) {
    return caseWithRawValue(ownershipRawValues, raw);
}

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

CoolingHistorySample::CoolingHistorySample(AsRead, MonotonicInstant timestamp, Date wallTime,
                                           std::optional<double> normalizedDemand, CoolingControlPhase phase,
                                           std::optional<CoolingProfile> requestedProfile,
                                           std::optional<CoolingProfile> effectiveProfile,
                                           std::vector<std::string> reasonCodes)
    : timestamp_(timestamp), wallTime_(wallTime), normalizedDemand_(normalizedDemand), phase_(phase),
      requestedProfile_(requestedProfile), effectiveProfile_(effectiveProfile),
      reasonCodes_(std::move(reasonCodes)) {}

CoolingHistorySample::CoolingHistorySample(MonotonicInstant timestamp, Date wallTime,
                                           std::optional<double> normalizedDemand, CoolingControlPhase phase,
                                           std::optional<CoolingProfile> requestedProfile,
                                           std::optional<CoolingProfile> effectiveProfile,
                                           std::vector<std::string> reasonCodes)
    : CoolingHistorySample(AsRead{}, timestamp, wallTime,
                           cooling_codes::limitedOptionalDemand(normalizedDemand), phase, requestedProfile,
                           effectiveProfile, cooling_codes::limited(std::move(reasonCodes))) {}

CoolingHistorySample::CoolingHistorySample(const HostSample& host,
                                           const std::optional<CoolingControlState>& state)
    : CoolingHistorySample(host.timestamp, host.wallTime, state ? state->evaluatedDemand() : std::nullopt,
                           state ? state->phase() : CoolingControlPhase::ownershipUnknown,
                           state ? std::optional(state->requestedProfile()) : std::nullopt,
                           state ? std::optional(state->effectiveProfile()) : std::nullopt,
                           state ? state->reasonCodes() : std::vector<std::string>{}) {}

bool operator==(const CoolingHistorySample& a, const CoolingHistorySample& b) {
    return a.timestamp_ == b.timestamp_ && a.wallTime_ == b.wallTime_ &&
           a.normalizedDemand_ == b.normalizedDemand_ && a.phase_ == b.phase_ &&
           a.requestedProfile_ == b.requestedProfile_ && a.effectiveProfile_ == b.effectiveProfile_ &&
           cooling_codes::listsEqual(a.reasonCodes_, b.reasonCodes_);
}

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

CoolingHistorySample decodeValue(const Decoder& in, As<CoolingHistorySample>) {
    const KeyedDecoder decoder(in);
    const auto timestamp = decoder.decode<MonotonicInstant>("timestamp");
    const auto wallTime = decoder.decode<Date>("wallTime");
    const auto demand = decoder.decodeIfPresent<double>("normalizedDemand");
    const auto phase = decoder.decode<CoolingControlPhase>("phase");
    const auto requested = decoder.decodeIfPresent<CoolingProfile>("requestedProfile");
    const auto effective = decoder.decodeIfPresent<CoolingProfile>("effectiveProfile");
    auto codes = decoder.decode<std::vector<std::string>>("reasonCodes");
    return CoolingHistorySample(CoolingHistorySample::AsRead{}, timestamp, wallTime, demand, phase, requested,
                                effective, std::move(codes));
}

} // namespace orvella
