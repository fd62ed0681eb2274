// Completes one request of the agent's client exactly once, whichever of reply, delivery error or
// time-out comes first.
#pragma once

#include <FanControlContracts/HelperControlClientError.hpp>
#include <Platform/IPC/IpcMessage.hpp>
#include <functional>
#include <mutex>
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
    void resume(AgentHelperReplyOutcome outcome);
    // Keeps the time-out's cancel function while the request is open; cancels at once if it is complete.
    void installTimeout(std::function<void()> cancel);

private:
    std::mutex lock_;
    Continuation continuation_;
    std::function<void()> timeout_;
};

} // namespace orvella
