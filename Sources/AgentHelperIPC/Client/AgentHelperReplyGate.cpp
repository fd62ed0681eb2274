// The one-shot completion of a helper request.
#include <AgentHelperIPC/Client/AgentHelperReplyGate.hpp>
#include <utility>

namespace orvella {

AgentHelperReplyGate::AgentHelperReplyGate(Continuation continuation)
    : continuation_(std::move(continuation)) {}

// Both fields are swapped out under the lock, so only the first caller gets a non-null
// continuation. The time-out's cancel runs after the lock is released, so it cannot deadlock if it
// calls back into the gate.
AgentHelperReplyGate::Continuation AgentHelperReplyGate::take() {
    Continuation continuation;
    std::function<void()> timeout;
    {
        std::lock_guard lock{lock_};
        continuation = std::exchange(continuation_, nullptr);
        timeout = std::exchange(timeout_, nullptr);
    }
    if (timeout) {
        timeout();
    }
    return continuation;
}

// A request that already completed has no continuation, so the cancel runs at once instead of
// being stored; this covers a reply that arrives before the time-out is installed.
void AgentHelperReplyGate::installTimeout(std::function<void()> cancel) {
    {
        std::lock_guard lock{lock_};
        if (continuation_) {
            timeout_ = std::move(cancel);
            return;
        }
    }
    if (cancel) {
        cancel();
    }
}

} // namespace orvella
