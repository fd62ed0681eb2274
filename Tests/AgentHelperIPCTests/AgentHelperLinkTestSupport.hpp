// Shared pieces of the link tests: sample messages and a control handler that answers as scripted.
#pragma once

#include <AgentHelperIPC/AgentHelperControlHandling.hpp>
#include <AgentHelperIPC/AgentHelperWireCodec.hpp>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace orvella::test {

// The single lease that every default grant and applied update carries, so whole results can be
// compared with ==.
inline const LeaseDuration sampleLease = LeaseDuration::validatingNanoseconds(50'400'000'000);

// Fresh random request and client identifiers on each call keep two acquisitions from carrying the
// same request.
inline AcquireSessionRequest acquireRequest() {
    return {RequestID{UUID::random()}, ClientInstanceID{UUID::random()}, sampleLease};
}
// Only the session and sequence vary; the fixed demand and digest make two updates with the same
// arguments compare equal. Pass 2 for an update that must follow the default sequence 1.
inline ControlUpdateRequest updateRequest(const SessionID& session, std::uint64_t sequence = 1) {
    return {session, ControlSequence::validating(sequence), NormalizedDemand::validating(4200),
            ReasonDigest::validating(std::vector<std::uint8_t>(32, 7))};
}
// Echoes the request's sequence and demand as applied, so a test can build the expected answer
// from the same request.
inline ControlApplicationReceipt receipt(const ControlUpdateRequest& request) {
    return {request.sequence, request.demand, ControlApplicationKind::applied};
}
inline const AgentHelperHealthSnapshot sampleHealth{AgentHelperProtocolVersion::current,
                                                    AgentHelperHealthState::appleOwned, false, false,
                                                    AgentHelperAdapterProfile::mac165FanV1};

// Answers every call from its scripted functions (by default: a fresh grant, applied updates, verified
// restorations) and writes down each call as "acquire", "update:<session>", "restore:<session or none>",
// "release:<session>" or "health". Thread-safe; notes when two calls overlap.
class FakeControlHandler final : public AgentHelperControlHandling {
public:
    // Public and replaceable between calls; each override calls whichever script is set at the
    // moment of the call.
    std::function<SessionAcquisitionResult(const AcquireSessionRequest&)> onAcquire =
        [](const AcquireSessionRequest&) {
            return SessionAcquisitionResult::acquired(SessionGrant{SessionID{UUID::random()}, sampleLease});
        };
    std::function<UpdateControlResult(const ControlUpdateRequest&)> onUpdate =
        [](const ControlUpdateRequest& r) { return UpdateControlResult::applied(receipt(r), sampleLease); };
    std::function<RestoreSystemControlResult(const RestoreSystemControlRequest&)> onRestore =
        [](const RestoreSystemControlRequest&) {
            return RestoreSystemControlResult::restored(RestorationResult::appleOwnershipVerified());
        };
    std::function<ReleaseSessionResult(const ReleaseSessionRequest&)> onRelease =
        [](const ReleaseSessionRequest&) {
            return ReleaseSessionResult::restored(RestorationResult::appleOwnershipVerified());
        };

    AgentHelperHealthSnapshot healthSnapshot() override {
        // The Call guard records the name before the script runs and marks the call over once the
        // script has returned.
        Call call{*this, "health"};
        return sampleHealth;
    }
    SessionAcquisitionResult acquireSession(const AcquireSessionRequest& request) override {
        Call call{*this, "acquire"};
        return onAcquire(request);
    }
    UpdateControlResult updateControl(const ControlUpdateRequest& request) override {
        Call call{*this, "update:" + request.sessionID.rawValue().uuidString()};
        return onUpdate(request);
    }
    RestoreSystemControlResult restoreSystemControl(const RestoreSystemControlRequest& request) override {
        // A restore may name no session; it is recorded as "restore:none".
        Call call{*this,
                  "restore:" + (request.sessionID ? request.sessionID->rawValue().uuidString() : "none")};
        return onRestore(request);
    }
    ReleaseSessionResult releaseSession(const ReleaseSessionRequest& request) override {
        Call call{*this, "release:" + request.sessionID.rawValue().uuidString()};
        return onRelease(request);
    }

    // Returns a copy taken under the lock, safe to inspect while calls continue.
    std::vector<std::string> calls() const {
        std::lock_guard lock{mutex_};
        return calls_;
    }
    // True once any call began while another was still running; it is never reset.
    bool overlapped() const {
        std::lock_guard lock{mutex_};
        return overlapped_;
    }
    // Waits until at least count calls were made; false after a generous guard (a hang, not a timing).
    bool waitForCalls(std::size_t count) const {
        std::unique_lock lock{mutex_};
        // Returns at once if the count has already been reached; the predicate is checked again on
        // every wake.
        return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return calls_.size() >= count; });
    }

private:
    struct Call {
        Call(FakeControlHandler& handler, std::string name) : handler(handler) {
            std::lock_guard lock{handler.mutex_};
            // The flag is sticky: once set, a later call cannot clear it.
            handler.overlapped_ = handler.overlapped_ || handler.inCall_;
            handler.inCall_ = true;
            handler.calls_.push_back(std::move(name));
        }
        ~Call() {
            {
                std::lock_guard lock{handler.mutex_};
                handler.inCall_ = false;
            }
            // Waiters are woken only here, when a call ends, although the name was already counted
            // in the constructor.
            handler.changed_.notify_all();
        }
        FakeControlHandler& handler;
    };

    // Mutable so the const readers can lock it and wait.
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<std::string> calls_;
    // True from a Call's construction until its destruction; used only to detect overlap.
    bool inCall_ = false;
    bool overlapped_ = false;
};

// Gives the same text as the session part of the handler's recorded names, so tests can build the
// expected entries.
inline std::string text(const SessionID& session) {
    return session.rawValue().uuidString();
}

} // namespace orvella::test
