// Sleeps on CLOCK_BOOTTIME, which keeps counting while the machine is suspended: a pass that was due
// during a suspension runs as soon as the machine wakes.
#pragma once

#include <AgentRuntime/SamplingSleeper.hpp>
#include <asio/any_io_executor.hpp>
#include <asio/posix/stream_descriptor.hpp>
#include <memory>

namespace orvella {

class BoottimeSamplingSleeper final : public SamplingSleeper,
                                      public std::enable_shared_from_this<BoottimeSamplingSleeper> {
public:
    // One timer descriptor for every sleep, on the executor the sleeps run on. Throws std::system_error
    // when the kernel gives no timer.
    explicit BoottimeSamplingSleeper(asio::any_io_executor executor);

    asio::awaitable<void> sleep(Duration duration) override;
    void wake() override;

private:
    asio::any_io_executor executor_;
    asio::posix::stream_descriptor timer_;
};

} // namespace orvella
