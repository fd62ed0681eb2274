// The wait between passes on the test's hand: a sleep lasts until the test ends it (or the runtime wakes
// it), whatever its length, so a test runs any number of passes without waiting.
#pragma once

#include <AgentRuntime/SamplingSleeper.hpp>
#include <asio/redirect_error.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <memory>
#include <system_error>
#include <vector>

namespace orvella::testing {

class ManualSamplingSleeper final : public SamplingSleeper {
public:
    asio::awaitable<void> sleep(Duration duration) override {
        requested_.push_back(duration);
        current_ = std::make_shared<asio::steady_timer>(co_await asio::this_coro::executor,
                                                        asio::steady_timer::time_point::max());
        auto timer = current_;
        std::error_code ended;
        co_await timer->async_wait(asio::redirect_error(asio::use_awaitable, ended));
    }
    // Tests run the runtime on their own thread, so waking at once is safe here.
    void wake() override { finish(); }

    // Ends the sleep in progress; false when none is.
    bool finish() {
        if (!current_) {
            return false;
        }
        current_->cancel();
        current_.reset();
        ++woken_;
        return true;
    }
    bool isSleeping() const { return current_ != nullptr; }
    // Every sleep's length, in the order asked.
    const std::vector<Duration>& requested() const { return requested_; }
    int finished() const { return woken_; }

private:
    std::shared_ptr<asio::steady_timer> current_;
    std::vector<Duration> requested_;
    int woken_ = 0;
};

} // namespace orvella::testing
