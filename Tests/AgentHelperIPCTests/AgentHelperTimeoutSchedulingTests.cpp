#include <AgentHelperIPC/Client/AgentHelperTimeoutScheduling.hpp>
#include <asio/io_context.hpp>
#include <asio/strand.hpp>
#include <chrono>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace orvella {
namespace {

using namespace std::chrono_literals;

class AsioTimeoutSchedulerTest : public ::testing::Test {
protected:
    // Runs the io_context until `count` pieces of work have run.
    void runUntil(std::size_t count) {
        while (ran.size() < count && context.run_one() > 0) {
        }
    }
    std::function<void()> record(std::string name) {
        return [this, name = std::move(name)] { ran.push_back(name); };
    }

    asio::io_context context;
    std::vector<std::string> ran;
};

// The queue's one timer waits for the earliest deadline, also for one that came after a later one.
TEST_F(AsioTimeoutSchedulerTest, RunsEachDeadlineOnceInTheOrderOfTheDeadlines) {
    auto scheduler = std::make_shared<AsioTimeoutScheduler>(asio::make_strand(context));
    const auto cancelLongest = scheduler->schedule(std::chrono::nanoseconds::max(), record("longest"));
    const auto cancelLate = scheduler->schedule(10min, record("late"));
    scheduler->schedule(30ms, record("third"));
    scheduler->schedule(1ms, record("first"));
    const auto cancelled = scheduler->schedule(2ms, record("cancelled"));
    scheduler->schedule(5ms, record("second"));
    cancelled();
    runUntil(3);
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "second", "third"}));

    // Cancelling twice, or after the work ran, changes nothing; the scheduler going away drops the rest
    // and lets its executor's work end.
    cancelled();
    cancelLate();
    scheduler.reset();
    cancelLongest();
    context.restart();
    context.run();
    EXPECT_EQ(ran.size(), 3u);
}

// A deadline cancelled while the timer waits for it leaves the timer waiting; the next deadline still
// runs when it is due, and only then.
TEST_F(AsioTimeoutSchedulerTest, ACancelledEarliestDeadlineDelaysNothing) {
    AsioTimeoutScheduler scheduler{asio::make_strand(context)};
    const auto start = std::chrono::steady_clock::now();
    scheduler.schedule(1ms, record("cancelled"))();
    scheduler.schedule(20ms, record("due"));
    runUntil(1);
    EXPECT_EQ(ran, std::vector<std::string>{"due"});
    EXPECT_GE(std::chrono::steady_clock::now() - start, 20ms);
}

} // namespace
} // namespace orvella
