// Completes one waiting call exactly once, with whichever of its reply, its reply error or its
// connection's error arrives first; the others find the gate closed and are dropped.
#pragma once

#include <Platform/IPC/IpcMessage.hpp>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>

namespace orvella {

class XPCReplyGate {
public:
    // Receives either the reply's bytes (and no error) or an error; called at most once.
    using Continuation = std::function<void(std::exception_ptr error, IpcBytes bytes)>;

    explicit XPCReplyGate(Continuation continuation) : continuation_(std::move(continuation)) {}

    void resume(IpcBytes bytes) { take()(nullptr, std::move(bytes)); }
    void resume(std::exception_ptr error) { take()(std::move(error), IpcBytes{}); }

private:
    // The continuation runs after the lock is released, so it may do anything, even resume again.
    Continuation take() {
        std::lock_guard lock{lock_};
        Continuation taken = std::move(continuation_);
        continuation_ = [](std::exception_ptr, IpcBytes) {};
        return taken;
    }

    std::mutex lock_;
    Continuation continuation_;
};

} // namespace orvella
