// The production wait between passes, on a real CLOCK_BOOTTIME timer: it ends when its time has come, and
// at once when woken, however long it was meant to last.
#include <AgentRuntime/BoottimeSamplingSleeper.hpp>
#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

namespace orvella {
namespace {

TEST(BoottimeSamplingSleeperTest, EndsWhenDueOrWhenWoken) {
    asio::io_context io;
    auto sleeper = std::make_shared<BoottimeSamplingSleeper>(io.get_executor());
    int ended = 0;
    const auto sleep = [&](Duration duration) {
        asio::co_spawn(io, sleeper->sleep(duration), [&](std::exception_ptr error) {
            EXPECT_FALSE(error);
            ++ended;
        });
    };

    // Due at once: the timer fires on the loop's next turn. Two sleeps in a row reuse the descriptor.
    for (int round = 1; round <= 2; ++round) {
        sleep(Duration::zero());
        io.restart();
        io.run_for(std::chrono::seconds(20));
        EXPECT_EQ(ended, round);
    }

    // An hour's sleep, woken from another thread: it ends without waiting.
    sleep(Duration::seconds(3600));
    io.restart();
    io.poll();
    EXPECT_EQ(ended, 2);
    std::thread waker([&] { sleeper->wake(); });
    io.run_for(std::chrono::seconds(20));
    waker.join();
    EXPECT_EQ(ended, 3);
}

} // namespace
} // namespace orvella
