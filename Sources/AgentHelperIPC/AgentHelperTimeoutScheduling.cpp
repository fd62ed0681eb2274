// Request time-outs on Asio steady timers.
#include <AgentHelperIPC/AgentHelperTimeoutScheduling.hpp>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>
#include <asio/strand.hpp>

namespace orvella {

AsioTimeoutScheduler::AsioTimeoutScheduler(asio::any_io_executor executor) : executor_(std::move(executor)) {}

std::function<void()> AsioTimeoutScheduler::schedule(std::chrono::nanoseconds delay,
                                                     std::function<void()> work) {
    // A timer is not safe to touch from two threads at once: its own strand orders arming and cancelling.
    auto strand = asio::make_strand(executor_);
    auto timer = std::make_shared<asio::steady_timer>(strand);
    asio::post(strand, [timer, delay, work = std::move(work)]() mutable {
        // The timer's expiry saturates instead of overflowing for the longest delays.
        timer->expires_after(delay);
        timer->async_wait([timer, work = std::move(work)](const std::error_code& error) {
            if (!error) {
                work();
            }
        });
    });
    return [strand, weak = std::weak_ptr<asio::steady_timer>(timer)] {
        asio::post(strand, [weak] {
            if (auto timer = weak.lock()) {
                timer->cancel();
            }
        });
    };
}

} // namespace orvella
