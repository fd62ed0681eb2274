// Runs one operation at a time: other threads wait their turn, while a call that re-enters from the
// thread already inside gets a busy answer at once instead of a deadlock or a nested operation.
#pragma once

#include <mutex>
#include <utility>

namespace orvella {

class SynchronousOperationGate {
public:
    // The operation's result, or `busy` when this thread is already running an operation.
    template <typename Result, typename Operation> Result perform(Result busy, Operation&& operation) {
        const std::lock_guard guard(lock_);
        if (operationInProgress_) {
            return busy;
        }
        operationInProgress_ = true;
        const FlagReset reset{operationInProgress_};
        return std::forward<Operation>(operation)();
    }

    // A read under the lock that neither checks nor sets the busy flag.
    template <typename Operation> auto inspect(Operation&& operation) {
        const std::lock_guard guard(lock_);
        return std::forward<Operation>(operation)();
    }

private:
    struct FlagReset {
        bool& flag;
        ~FlagReset() { flag = false; }
    };

    // Recursive, so that the thread inside can see the flag rather than block on itself.
    std::recursive_mutex lock_;
    bool operationInProgress_ = false;
};

} // namespace orvella
