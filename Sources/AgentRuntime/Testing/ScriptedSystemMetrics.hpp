// A machine the test describes: each pass returns what the script makes of the pass number, and a pass
// can be held open until the test lets it go, as a slow collector would.
#pragma once

#include <AgentRuntime/SystemMetricsProviding.hpp>
#include <asio/redirect_error.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <cstddef>
#include <functional>
#include <memory>
#include <system_error>
#include <utility>

namespace orvella::testing {

class ScriptedSystemMetrics final : public SystemMetricsProviding {
public:
    // Pass numbers count from 1.
    using Script = std::function<SystemMetricsSample(std::size_t pass)>;

    explicit ScriptedSystemMetrics(Script script) : script_(std::move(script)) {}

    asio::awaitable<SystemMetricsSample> collect() override {
        const std::size_t pass = ++passes_;
        if (holdNext_) {
            holdNext_ = false;
            held_ = std::make_shared<asio::steady_timer>(co_await asio::this_coro::executor,
                                                         asio::steady_timer::time_point::max());
            auto timer = held_;
            std::error_code released;
            co_await timer->async_wait(asio::redirect_error(asio::use_awaitable, released));
        }
        // Read when the pass ends, as the collectors' readings are.
        co_return script_(pass);
    }

    // The next pass waits in collect() until release().
    void holdNext() { holdNext_ = true; }
    bool isHolding() const { return held_ != nullptr; }
    void release() {
        if (held_) {
            held_->cancel();
            held_.reset();
        }
    }
    void setScript(Script script) { script_ = std::move(script); }

    // Passes begun so far.
    std::size_t passes() const { return passes_; }

private:
    Script script_;
    std::size_t passes_ = 0;
    bool holdNext_ = false;
    std::shared_ptr<asio::steady_timer> held_;
};

} // namespace orvella::testing
