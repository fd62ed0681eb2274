// The replay rule: stale sequences are refused, an exact repeat gets its stored receipt.
#include <HelperSafetyCore/ActiveControlSession.hpp>

namespace orvella {

std::optional<UpdateControlResult>
ActiveControlSession::replayResult(const ControlUpdateRequest& request) const {
    if (!lastAccepted) {
        return std::nullopt;
    }
    const ControlUpdateRequest& last = lastAccepted->request;
    if (request.sequence < last.sequence) {
        return UpdateControlResult::rejected(UpdateControlRejection::staleSequence);
    }
    if (request.sequence > last.sequence) {
        return std::nullopt;
    }
    // A repeat must match in every byte the agent chose; anything else reuses the number for new content.
    if (request.sessionID == last.sessionID && request.demand == last.demand &&
        request.reasonDigest == last.reasonDigest) {
        return UpdateControlResult::duplicate(lastAccepted->receipt);
    }
    return UpdateControlResult::rejected(UpdateControlRejection::sequenceCollision);
}

} // namespace orvella
