// The first SIGTERM or SIGINT reaches the termination handler once, on the main loop.
#include <HelperRuntime/HelperTerminationMonitor.hpp>
#include <csignal>
#include <gtest/gtest.h>

namespace orvella {
namespace {

TEST(HelperTerminationMonitorTest, TheFirstSignalCallsTheHandlerOnceOnTheLoop) {
    for (const int first : {SIGTERM, SIGINT}) {
        asio::io_context loop;
        int calls = 0;
        HelperTerminationMonitor monitor{loop, [&] { ++calls; }};
        monitor.activate();
        monitor.activate();
        std::raise(first);
        EXPECT_EQ(calls, 0) << "only the loop runs the handler";
        loop.poll();
        EXPECT_EQ(calls, 1);
        // The process is already on its way out: neither signal ends it nor calls the handler again.
        std::raise(SIGTERM);
        std::raise(SIGINT);
        loop.poll();
        EXPECT_EQ(calls, 1);
    }
}

} // namespace
} // namespace orvella
