// Construction of cooling demands and the raw values of the relinquish reasons.
#include <ThermalCore/AgentCoolingDecision.hpp>
#include <utility>

namespace orvella {

AgentCoolingDemand::AgentCoolingDemand(NormalizedDemand value, std::vector<std::string> reasonCodes)
    : value_(value), reasonCodes_(std::move(reasonCodes)) {
    if (reasonCodes_.size() > maximumReasonCodes) {
        reasonCodes_.resize(maximumReasonCodes);
    }
}

std::string_view rawValue(AgentCoolingRelinquishReason reason) {
    return rawValueIn(agentCoolingRelinquishReasonCases, reason);
}

std::optional<AgentCoolingRelinquishReason> agentCoolingRelinquishReasonFromRawValue(std::string_view raw) {
    return caseWithRawValue(agentCoolingRelinquishReasonCases, raw);
}

} // namespace orvella
