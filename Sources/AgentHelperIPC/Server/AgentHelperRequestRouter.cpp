// Routing of the helper's requests: ownership checks, the handler call and the ownership records, together
// under one lock.
#include <AgentHelperIPC/AgentHelperTransportErrorCode.hpp>
#include <AgentHelperIPC/Server/AgentHelperRequestRouter.hpp>
#include <algorithm>
#include <type_traits>

namespace orvella {
namespace {

// True when the variant holds any of Cases; a fold over || of holds_alternative.
template <class... Cases, class Variant> bool holds(const Variant& value) {
    return (std::holds_alternative<Cases>(value) || ...);
}

// Refusals by which the handler says that the named session is not its live one: it ended inside the
// helper (a lease that ran out, a refused recovery record) without a result that said so.
bool sessionGone(const UpdateControlResult& result) {
    const auto* rejected = std::get_if<UpdateControlResult::Rejected>(&result.value);
    return rejected && (rejected->reason == UpdateControlRejection::noActiveSession ||
                        rejected->reason == UpdateControlRejection::wrongSession);
}
bool sessionGone(const ReleaseSessionResult& result) {
    const auto* rejected = std::get_if<ReleaseSessionResult::Rejected>(&result.value);
    return rejected && (rejected->reason == ReleaseSessionRejection::noActiveSession ||
                        rejected->reason == ReleaseSessionRejection::wrongSession);
}
// For restore, only wrongSession means the named session is gone.
bool sessionGone(const RestoreSystemControlResult& result) {
    const auto* rejected = std::get_if<RestoreSystemControlResult::Rejected>(&result.value);
    return rejected && rejected->reason == RestoreRequestRejection::wrongSession;
}

} // namespace

AgentHelperRequestRouter::AgentHelperRequestRouter(std::shared_ptr<AgentHelperControlHandling> handler)
    : handler_(std::move(handler)) {}

AgentHelperWireResponse AgentHelperRequestRouter::route(const AgentHelperWireRequest& request,
                                                        const UUID& connectionID) {
    // The lock covers the ownership check, the handler call and the update of the records, so no
    // two requests can interleave between checking an owner and changing the records.
    std::lock_guard lock{lock_};
    return std::visit(
        [&](const auto& message) -> AgentHelperWireResponse {
            using Message = std::decay_t<decltype(message)>;
            if constexpr (std::is_same_v<Message, AgentHelperWireRequest::Acquire>) {
                return routeAcquire(message.request, connectionID);
            } else if constexpr (std::is_same_v<Message, AgentHelperWireRequest::Update>) {
                const auto& session = message.request.sessionID;
                // Throws sessionOwnershipMismatch before the handler runs, so a request from a
                // non-owner never reaches it; the guard releases the lock as the exception leaves.
                requireOwner(session, connectionID);
                auto result = handler_->updateControl(message.request);
                using R = UpdateControlResult;
                // These results end the session, so its record goes and it stops blocking
                // acquisitions by other connections.
                if (holds<R::Expired, R::ExpiredDuringIO, R::Relinquished, R::ApplicationFailed>(
                        result.value) ||
                    sessionGone(result)) {
                    sessionOwners_.erase(session);
                }
                return AgentHelperWireResponse::update(result);
            } else if constexpr (std::is_same_v<Message, AgentHelperWireRequest::Restore>) {
                // A restore that names no session may come from any admitted connection.
                if (message.request.sessionID) {
                    requireOwner(*message.request.sessionID, connectionID);
                }
                auto result = handler_->restoreSystemControl(message.request);
                if (std::holds_alternative<RestoreSystemControlResult::Restored>(result.value)) {
                    // A successful restore ends every session, so all records go, whichever
                    // connection held them.
                    sessionOwners_.clear();
                } else if (message.request.sessionID && sessionGone(result)) {
                    sessionOwners_.erase(*message.request.sessionID);
                }
                return AgentHelperWireResponse::restoration(result);
            } else if constexpr (std::is_same_v<Message, AgentHelperWireRequest::Release>) {
                const auto& session = message.request.sessionID;
                requireOwner(session, connectionID);
                auto result = handler_->releaseSession(message.request);
                // Any release that is not rejected ends the session. A rejection drops the record
                // only when it says the session is already gone.
                if (!std::holds_alternative<ReleaseSessionResult::Rejected>(result.value) ||
                    sessionGone(result)) {
                    sessionOwners_.erase(session);
                }
                return AgentHelperWireResponse::release(result);
            } else {
                // Fails to compile if the request variant gains a case that has no branch above.
                static_assert(std::is_same_v<Message, AgentHelperWireRequest::Health>);
                return AgentHelperWireResponse::health(handler_->healthSnapshot());
            }
        },
        request.value);
}

AgentHelperWireResponse AgentHelperRequestRouter::routeAcquire(const AcquireSessionRequest& request,
                                                               const UUID& connectionID) {
    // Any record held by another connection refuses the acquisition without asking the handler.
    // This connection's own records never block it, and with no records the handler is asked.
    for (const auto& [session, owner] : sessionOwners_) {
        if (owner != connectionID) {
            return AgentHelperWireResponse::acquisition(
                SessionAcquisitionResult::rejected(SessionAcquisitionRejection::sessionAlreadyActive));
        }
    }
    auto result = handler_->acquireSession(request);
    const SessionGrant* grant = nullptr;
    if (const auto* acquired = std::get_if<SessionAcquisitionResult::Acquired>(&result.value)) {
        grant = &acquired->grant;
    } else if (const auto* duplicate = std::get_if<SessionAcquisitionResult::Duplicate>(&result.value)) {
        grant = &duplicate->grant;
    }
    if (grant) {
        // The grant is now this connection's only session: an older record of it names a session that
        // ended inside the helper, and must neither be restored on loss nor keep refusing others.
        removeRecordsOf(connectionID);
        // Because the records of this connection were just removed, a connection holds at most one
        // record at a time.
        sessionOwners_.insert_or_assign(grant->sessionID, connectionID);
    } else if (const auto* rejected = std::get_if<SessionAcquisitionResult::Rejected>(&result.value);
               rejected && rejected->reason == SessionAcquisitionRejection::sessionExpired) {
        // The helper has just ended the session this connection held.
        removeRecordsOf(connectionID);
    }
    return AgentHelperWireResponse::acquisition(result);
}

void AgentHelperRequestRouter::requireOwner(const SessionID& session, const UUID& connectionID) const {
    const auto found = sessionOwners_.find(session);
    // A session with no record counts as a mismatch, as does one owned by another connection.
    if (found == sessionOwners_.end() || found->second != connectionID) {
        throw AgentHelperTransportErrorCode{AgentHelperTransportErrorCode::sessionOwnershipMismatch};
    }
}

void AgentHelperRequestRouter::removeRecordsOf(const UUID& connectionID) {
    std::erase_if(sessionOwners_, [&](const auto& record) { return record.second == connectionID; });
}

void AgentHelperRequestRouter::connectionInvalidated(const UUID& connectionID) {
    std::lock_guard lock{lock_};
    // Finding the first record is enough: routeAcquire keeps at most one record per connection.
    const auto found = std::find_if(sessionOwners_.begin(), sessionOwners_.end(),
                                    [&](const auto& record) { return record.second == connectionID; });
    if (found == sessionOwners_.end()) {
        return;
    }
    const SessionID session = found->first;
    // Whatever the handler answers, the record goes: its connection can never use it again.
    handler_->restoreSystemControl(RestoreSystemControlRequest{session});
    removeRecordsOf(connectionID);
}

} // namespace orvella
