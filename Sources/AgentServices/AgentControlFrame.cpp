// Control frames.
#include <AgentServices/AgentControlFrame.hpp>

namespace orvella {

AgentControlFrame::AgentControlFrame(std::uint64_t preferenceRevision, NormalizedDemand demand,
                                     std::span<const std::string> reasonCodes)
    : preferenceRevision_(preferenceRevision), demand_(demand),
      reasonDigest_(ReasonDigest::ofReasonCodes(reasonCodes)) {}

} // namespace orvella
