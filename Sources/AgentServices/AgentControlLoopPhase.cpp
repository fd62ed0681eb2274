// Raw values of the loop phases.
#include <AgentServices/AgentControlLoopPhase.hpp>

namespace orvella {

std::string_view rawValue(AgentControlLoopPhase phase) {
    return rawValueIn(agentControlLoopPhaseCases, phase);
}

std::optional<AgentControlLoopPhase> agentControlLoopPhaseFromRawValue(std::string_view raw) {
    return caseWithRawValue(agentControlLoopPhaseCases, raw);
}

} // namespace orvella
