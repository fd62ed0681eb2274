// Waits with a bound, and threads joined on every path: a test whose awaited event never comes fails,
// naming what it waited for, rather than hanging its program (a child or a pipe that never ends is given
// up); a failed assertion that leaves a test early
// ends that test only, never the program through a joinable std::thread.
#pragma once

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>
#include <poll.h>
#include <signal.h>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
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

// What a pipe carries until its end, read within the guard; nothing once the guard passes.
inline std::optional<std::string> readToEnd(int fd, std::chrono::milliseconds guard = hangGuard) {
    const auto giveUp = std::chrono::steady_clock::now() + guard;
    std::string bytes;
    char buffer[4096];
    while (true) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(giveUp - std::chrono::steady_clock::now());
        pollfd readable{fd, POLLIN, 0};
        const int ready = left.count() > 0 ? ::poll(&readable, 1, static_cast<int>(left.count())) : 0;
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            return std::nullopt;
        }
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return count == 0 ? std::optional{bytes} : std::nullopt;
        }
        bytes.append(buffer, static_cast<std::size_t>(count));
    }
}

// A child's wait status, once it ended within the guard; otherwise it is killed, reaped, and there is
// nothing.
inline std::optional<int> waitForChild(pid_t child, std::chrono::milliseconds guard = hangGuard) {
    const auto giveUp = std::chrono::steady_clock::now() + guard;
    int status = 0;
    while (true) {
        const pid_t ended = ::waitpid(child, &status, WNOHANG);
        if (ended == child) {
            return status;
        }
        if (ended < 0 && errno != EINTR) {
            return std::nullopt;
        }
        if (std::chrono::steady_clock::now() > giveUp) {
            ::kill(child, SIGKILL);
            while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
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
