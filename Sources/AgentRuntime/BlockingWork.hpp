// Runs a blocking call (a system read, a database write) on an executor meant for it, so that no strand
// of the event loop waits, and resumes the caller on its own executor with the result or the exception.
#pragma once

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <asio/co_spawn.hpp>
#include <asio/use_awaitable.hpp>
#include <optional>
#include <type_traits>
#include <utility>

namespace orvella {

// The result travels in an optional (always holding it): what a spawned coroutine gives back must be
// constructible without the work. Not a coroutine itself, so the work is moved once, straight into the
// spawned coroutine that runs it.
//
// Pass a named lambda, moved: g++ 12 destroys a lambda (or any other temporary object that is not the
// called function's own parameter) made inside a co_await expression twice.
template <typename Work> auto runBlocking(const asio::any_io_executor& executor, Work work) {
    using Result = std::invoke_result_t<Work&>;
    if constexpr (std::is_void_v<Result>) {
        return asio::co_spawn(
            executor,
            [work = std::move(work)]() mutable -> asio::awaitable<void> {
                work();
                co_return;
            },
            asio::use_awaitable);
    } else {
        return asio::co_spawn(
            executor,
            [work = std::move(work)]() mutable -> asio::awaitable<std::optional<Result>> {
                co_return std::optional<Result>(work());
            },
            asio::use_awaitable);
    }
}

} // namespace orvella
