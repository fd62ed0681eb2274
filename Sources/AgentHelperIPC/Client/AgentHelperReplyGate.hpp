// Completes one request of the agent's client exactly once, whichever of reply, delivery error or
// time-out comes first.
#pragma once

#include <FanControlContracts/HelperControlClientError.hpp>
#include <Platform/IPC/IpcMessage.hpp>
#include <functional>
#include <mutex>
#include <utility>
#include <variant>

namespace orvella {

// The response frame, or the error the request fails with.
using AgentHelperReplyOutcome = std::variant<IpcBytes, HelperControlClientError>;

class AgentHelperReplyGate {
public:
    using Continuation = std::function<void(AgentHelperReplyOutcome)>;

    explicit AgentHelperReplyGate(Continuation continuation);

    // The first completion resumes the caller and cancels the time-out; later ones do nothing. The
    // caller is resumed outside the lock.
    void resume(AgentHelperReplyOutcome outcome) {
        resume(std::move(outcome), [] {});
    }
    // The same, with work that runs whichever completion this is, once the gate is decided and before its
    // caller is resumed: what the caller must find done when it runs again.
    template <class Beforehand> void resume(AgentHelperReplyOutcome outcome, Beforehand&& beforehand) {
        auto continuation = take();
        std::forward<Beforehand>(beforehand)();
        if (continuation) {
            continuation(std::move(outcome));
        }
    }
    // Keeps the time-out's cancel function while the request is open; cancels at once if it is complete.
    void installTimeout(std::function<void()> cancel);

private:
    // Closes the gate: the continuation, if this is the first completion, with the time-out cancelled.
    Continuation take();

    std::mutex lock_;
    Continuation continuation_;
    std::function<void()> timeout_;
};

} // namespace orvella
