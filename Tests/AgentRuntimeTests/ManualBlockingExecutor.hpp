// An executor for the runtime's blocking calls that runs nothing until the test runs it, one call at a
// time, oldest or newest first: the order two calls can take on a pool of threads, played on one.
#pragma once

#include <asio/execution.hpp>
#include <asio/execution_context.hpp>
#include <cstddef>
#include <deque>
#include <memory>
#include <type_traits>
#include <utility>

namespace orvella::test {

class ManualBlockingExecutor {
public:
    ManualBlockingExecutor() : queue_(std::make_shared<Queue>()) {}

    asio::execution_context& query(asio::execution::context_t) const noexcept { return queue_->context; }
    static constexpr asio::execution::blocking_t query(asio::execution::blocking_t) noexcept {
        return asio::execution::blocking.never;
    }
    ManualBlockingExecutor require(asio::execution::blocking_t::never_t) const noexcept { return *this; }
    template <typename Function> void execute(Function&& function) const {
        queue_->calls.push_back(
            std::make_unique<Held<std::decay_t<Function>>>(std::forward<Function>(function)));
    }
    friend bool operator==(const ManualBlockingExecutor& a, const ManualBlockingExecutor& b) noexcept {
        return a.queue_ == b.queue_;
    }
    friend bool operator!=(const ManualBlockingExecutor& a, const ManualBlockingExecutor& b) noexcept {
        return !(a == b);
    }

    std::size_t waiting() const { return queue_->calls.size(); }
    // Runs the call queued first, or last; false when none waits.
    bool runOldest() const { return run(true); }
    bool runNewest() const { return run(false); }

private:
    struct Call {
        virtual ~Call() = default;
        virtual void run() = 0;
    };
    template <typename Function> struct Held final : Call {
        explicit Held(Function&& f) : function(std::move(f)) {}
        explicit Held(const Function& f) : function(f) {}
        void run() override { std::move(function)(); }
        Function function;
    };
    struct Queue {
        asio::execution_context context;
        std::deque<std::unique_ptr<Call>> calls;
    };

    bool run(bool oldest) const {
        if (queue_->calls.empty()) {
            return false;
        }
        std::unique_ptr<Call> call;
        if (oldest) {
            call = std::move(queue_->calls.front());
            queue_->calls.pop_front();
        } else {
            call = std::move(queue_->calls.back());
            queue_->calls.pop_back();
        }
        call->run();
        return true;
    }

    std::shared_ptr<Queue> queue_;
};

} // namespace orvella::test
