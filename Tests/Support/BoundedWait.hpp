// Waits with a bound, and threads joined on every path: a test whose awaited event never comes fails,
// naming what it waited for, rather than hanging its program; a failed assertion that leaves a test early
// ends that test only, never the program through a joinable std::thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <string_view>
#include <thread>
#include <utility>

namespace orvella::test {

// A guard against a hang, not a timing: generous, so that a slow machine under the sanitizers never
// reaches it.
inline constexpr std::chrono::seconds hangGuard{20};

// Runs `step` until `done` holds; a failure naming `what` once the guard passes. `step` is what makes
// progress meanwhile (an event loop's turn), or a short pause.
template <class Done, class Step>
[[nodiscard]] ::testing::AssertionResult eventually(std::string_view what, Done&& done, Step&& step,
                                                    std::chrono::milliseconds guard = hangGuard) {
    const auto giveUp = std::chrono::steady_clock::now() + guard;
    while (!done()) {
        if (std::chrono::steady_clock::now() > giveUp) {
            return ::testing::AssertionFailure() << "waited " << guard.count() << " ms for " << what;
        }
        step();
    }
    return ::testing::AssertionSuccess();
}

template <class Done>
[[nodiscard]] ::testing::AssertionResult eventually(std::string_view what, Done&& done,
                                                    std::chrono::milliseconds guard = hangGuard) {
    return eventually(
        what, std::forward<Done>(done), [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); },
        guard);
}

// A condition variable's wait on `lock` until `done` holds, within the guard.
template <class Done>
[[nodiscard]] ::testing::AssertionResult eventually(std::string_view what, std::condition_variable& changed,
                                                    std::unique_lock<std::mutex>& lock, Done&& done,
                                                    std::chrono::milliseconds guard = hangGuard) {
    if (changed.wait_for(lock, guard, std::forward<Done>(done))) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "waited " << guard.count() << " ms for " << what;
}

// A future (or shared future) ready within the guard.
template <class Future>
[[nodiscard]] ::testing::AssertionResult ready(std::string_view what, const Future& future,
                                               std::chrono::milliseconds guard = hangGuard) {
    if (future.wait_for(guard) == std::future_status::ready) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "waited " << guard.count() << " ms for " << what;
}

// A thread that is joined on every path. Left early (a failed ASSERT, an exception), it first runs
// `unblock` (stopping an event loop, releasing a promise), so that the join cannot wait forever; an
// explicit join() on the test's own path runs no `unblock`.
class JoiningThread {
public:
    JoiningThread() = default;
    template <class Body>
    explicit JoiningThread(Body&& body, std::function<void()> unblock = {})
        : unblock_(std::move(unblock)), thread_(std::forward<Body>(body)) {}
    JoiningThread(JoiningThread&&) noexcept = default;
    JoiningThread& operator=(JoiningThread&& other) noexcept {
        leave();
        unblock_ = std::move(other.unblock_);
        thread_ = std::move(other.thread_);
        return *this;
    }
    ~JoiningThread() { leave(); }

    void join() {
        if (thread_.joinable()) {
            thread_.join();
        }
    }

private:
    void leave() {
        if (thread_.joinable()) {
            if (unblock_) {
                unblock_();
            }
            thread_.join();
        }
    }

    std::function<void()> unblock_;
    std::thread thread_;
};

} // namespace orvella::test
