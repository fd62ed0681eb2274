/*
 * Conversions for MonitoringOnlyReason, equality, and coding for CoolingCapability, a variant with
 * four cases. A capability is encoded as an object holding one key, the name of its case, whose
 * nested object carries that case's single field. Decoding finds that key, takes its position in
 * capabilityCaseNames as the variant index, and rebuilds the value through the matching factory.
 * The name list must therefore follow the variant's alternative order, since both directions
 * depend on it.
 */
#include <DomainModels/CoolingCapability.hpp>
#include <Platform/Coding/Decoder.hpp>
#include <Platform/Coding/Encoder.hpp>
#include <Platform/Text/Text.hpp>
#include <RuntimePrimitives/RawValueTable.hpp>

namespace orvella {

std::string_view rawValue(CoolingCapability::MonitoringOnlyReason reason) {
    return rawValueIn(monitoringOnlyReasonCases, reason);
}

std::optional<CoolingCapability::MonitoringOnlyReason>
monitoringOnlyReasonFromRawValue(std::string_view raw) {
    return caseWithRawValue(monitoringOnlyReasonCases, raw);
}

bool CoolingCapability::operator==(const CoolingCapability& other) const {
    // Comparing indices first guarantees that each std::get on `other` below names the alternative
    // it actually holds.
    if (value.index() != other.value.index()) {
        return false;
    }
    if (const auto* lhs = std::get_if<MonitoringOnly>(&value)) {
        return lhs->reason == std::get<MonitoringOnly>(other.value).reason;
    }
    if (const auto* lhs = std::get_if<FanlessConfirmed>(&value)) {
        // Cell IDs and the degraded reason are compared with text::canonicallyEqual; the
        // monitoring-only reason, an enum, is compared with ==.
        return text::canonicallyEqual(lhs->cellID, std::get<FanlessConfirmed>(other.value).cellID);
    }
    if (const auto* lhs = std::get_if<Controllable>(&value)) {
        return text::canonicallyEqual(lhs->cellID, std::get<Controllable>(other.value).cellID);
    }
    // After the three checks above, only Degraded remains.
    return text::canonicallyEqual(std::get<Degraded>(value).reason, std::get<Degraded>(other.value).reason);
}

void encodeValue(CodingValue& out, CoolingCapability::MonitoringOnlyReason reason) {
    encodeValue(out, rawValue(reason));
}

CoolingCapability::MonitoringOnlyReason decodeValue(const Decoder& in,
                                                    As<CoolingCapability::MonitoringOnlyReason>) {
    return decodeStringRawValue<CoolingCapability::MonitoringOnlyReason>(in, "MonitoringOnlyReason",
                                                                         monitoringOnlyReasonFromRawValue);
}

namespace {

// In the order of the variant's alternatives.
constexpr std::array<std::string_view, 4> capabilityCaseNames{"monitoringOnly", "fanlessConfirmed",
                                                              "controllable", "degraded"};
// Catches a count mismatch with the variant; a reordering of alternatives still has to be matched
// by hand.
static_assert(std::variant_size_v<CoolingCapability::Case> == capabilityCaseNames.size());

} // namespace

void encodeValue(CodingValue& out, const CoolingCapability& capability) {
    KeyedEncoder object(out);
    // A controllable capability, for example, becomes {"controllable": {"cellID": ...}}.
    KeyedEncoder payload = object.nested(capabilityCaseNames[capability.value.index()]);
    if (const auto* monitoring = std::get_if<CoolingCapability::MonitoringOnly>(&capability.value)) {
        payload.encode("reason", monitoring->reason);
    } else if (const auto* fanless = std::get_if<CoolingCapability::FanlessConfirmed>(&capability.value)) {
        payload.encode("cellID", fanless->cellID);
    } else if (const auto* controllable = std::get_if<CoolingCapability::Controllable>(&capability.value)) {
        payload.encode("cellID", controllable->cellID);
    } else {
        payload.encode("reason", std::get<CoolingCapability::Degraded>(capability.value).reason);
    }
}

CoolingCapability decodeValue(const Decoder& in, As<CoolingCapability>) {
    const KeyedDecoder object(in);
    // `which` is the position of the one case key present, and therefore the variant index that
    // encodeValue used.
    const std::size_t which = object.singleCase(capabilityCaseNames);
    const KeyedDecoder payload = object.nested(capabilityCaseNames[which]);
    switch (which) {
    case 0:
        return CoolingCapability::monitoringOnly(
            payload.decode<CoolingCapability::MonitoringOnlyReason>("reason"));
    case 1:
        return CoolingCapability::fanlessConfirmed(payload.decode<std::string>("cellID"));
    case 2:
        return CoolingCapability::controllable(payload.decode<std::string>("cellID"));
    // Position 3, degraded.
    default:
        return CoolingCapability::degraded(payload.decode<std::string>("reason"));
    }
}

} // namespace orvella
