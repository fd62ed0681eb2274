#include <DomainModels/CoolingCapability.hpp>
#include <DomainModels/EnumRawValues.hpp>
#include <Platform/Text/Text.hpp>

namespace orvella {

std::string_view rawValue(CoolingCapability::MonitoringOnlyReason reason) {
    return rawValueIn(monitoringOnlyReasonRawValues, reason);
}

std::optional<CoolingCapability::MonitoringOnlyReason>
monitoringOnlyReasonFromRawValue(std::string_view raw) {
    return caseWithRawValue(monitoringOnlyReasonRawValues, raw);
}

bool CoolingCapability::operator==(const CoolingCapability& other) const {
    if (value.index() != other.value.index()) {
        return false;
    }
    if (const auto* lhs = std::get_if<MonitoringOnly>(&value)) {
        return lhs->reason == std::get<MonitoringOnly>(other.value).reason;
    }
    if (const auto* lhs = std::get_if<FanlessConfirmed>(&value)) {
        return text::canonicallyEqual(lhs->cellID, std::get<FanlessConfirmed>(other.value).cellID);
    }
    if (const auto* lhs = std::get_if<Controllable>(&value)) {
        return text::canonicallyEqual(lhs->cellID, std::get<Controllable>(other.value).cellID);
    }
    return text::canonicallyEqual(std::get<Degraded>(value).reason, std::get<Degraded>(other.value).reason);
}

} // namespace orvella
