// Request time-outs on Asio steady timers.
#include <AgentHelperIPC/Client/AgentHelperTimeoutScheduling.hpp>
#include <asio/dispatch.hpp>
#include <asio/steady_timer.hpp>

namespace orvella {

AsioTimeoutScheduler::AsioTimeoutScheduler(asio::any_io_executor executor) : executor_(std::move(executor)) {}

std::function<void()> AsioTimeoutScheduler::schedule(std::chrono::nanoseconds delay,
                                                     std::function<void()> work) {
    auto timer = std::make_shared<asio::steady_timer>(executor_);
    // A timer is not safe to touch from two threads at once: arming and cancelling both run on the
    // executor, which must therefore be serial (a strand). Arming runs at once when called there.
    asio::dispatch(executor_, [timer, delay, work = std::move(work)]() mutable {
        // The timer's expiry saturates instead of overflowing for the longest delays.
        timer->expires_after(delay);
        timer->async_wait([timer, work = std::move(work)](const std::error_code& error) {
            if (!error) {
                work();
            }
        });
    });
    return [executor = executor_, weak = std::weak_ptr<asio::steady_timer>(timer)] {
        asio::dispatch(executor, [weak] {
            if (auto timer = weak.lock()) {
                timer->cancel();
            }
        });
    };
}

} // namespace orvella
