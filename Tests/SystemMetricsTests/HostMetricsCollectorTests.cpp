// CPU usage from successive counters (first read, no progress, counters that go back, failed reads),
// memory, load and the thermal state.
#include <Support/ManualWallClock.hpp>
#include <Support/SystemBridgeTest.hpp>
#include <SystemMetrics/HostMetricsCollector.hpp>

namespace orvella::test::host_metrics_collector_tests {
namespace {

// Every test starts from the proc-host tree. The collector shares the fixture's hand-moved
// monotonic clock and a fixed wall clock.
class HostMetricsCollection : public BridgeTest {
protected:
    void SetUp() override {
        // The base set-up runs first, so the folders and root environment variables exist before
        // the tree is copied in.
        BridgeTest::SetUp();
        useProcTree("proc-host");
    }
    // user nice system idle: busy = user + nice + system.
    void setTicks(std::uint64_t user, std::uint64_t nice, std::uint64_t system, std::uint64_t idle) {
        // Only the four counters are filled and the other six are zero. For example, going from
        // (100, 10, 40, 1000) to (110, 20, 50, 1070) moves busy from 150 to 180 and idle by 70, so
        // usage is 30/100.
        writeProc("stat", "cpu  " + std::to_string(user) + " " + std::to_string(nice) + " " +
                              std::to_string(system) + " " + std::to_string(idle) +
                              " 0 0 0 0 0 0\nbtime 1797110919\n");
    }

    std::shared_ptr<ManualWallClock> wallClock_ =
        std::make_shared<ManualWallClock>(WallClockTime{std::chrono::seconds{1'800'000'000}});
    // Members initialise in declaration order. The base's clock_ and wallClock_ therefore exist
    // before the collector is built from them.
    HostMetricsCollector collector_{clock_, wallClock_};
};

// No earlier counters exist, so usage is unavailable. Memory used is the total less 14716868 units
// of 1024 bytes, both taken from the captured tree.
TEST_F(HostMetricsCollection, FirstSampleHasMemoryAndLoadButNoUsage) {
    const auto sample = collector_.collect();
    EXPECT_EQ(sample.cpuUsage,
              Measurement<double>::unavailable(MeasurementSource::hostStatistics, "Initial sample"));
    EXPECT_EQ(sample.memoryUsedBytes, Measurement<std::uint64_t>::good((24682196ull - 14716868ull) * 1024,
                                                                       MeasurementSource::hostStatistics));
    EXPECT_EQ(sample.memoryTotalBytes, 24682196ull * 1024);
    EXPECT_EQ(sample.loadAverage1Minute, Measurement<double>::good(8.57, MeasurementSource::hostStatistics));
    EXPECT_EQ(sample.thermalState, ProductThermalState::unavailable); // no device publishes one
    // The monotonic clock is never advanced, so the timestamp equals its current value.
    EXPECT_EQ(sample.timestamp, clock_.now());
    EXPECT_EQ(sample.wallTime, Date::fromTimeIntervalSince1970(1'800'000'000));
    EXPECT_TRUE(sample.temperatures.empty());
    EXPECT_TRUE(sample.fans.empty());
}

// Each collect compares against the last good counters and then keeps the new ones.
TEST_F(HostMetricsCollection, UsageFromCounterDifferences) {
    const auto usage = [&] { return collector_.collect().cpuUsage; };
    const auto good = [](double value) {
        return Measurement<double>::good(value, MeasurementSource::hostStatistics);
    };
    const auto noProgress =
        Measurement<double>::unavailable(MeasurementSource::hostStatistics, "No counter progress");

    setTicks(100, 10, 40, 1000);
    // The first reading only sets the baseline.
    usage();
    EXPECT_EQ(usage(), noProgress); // nothing moved
    setTicks(110, 20, 50, 1070);    // busy +30, idle +70
    EXPECT_EQ(usage(), good(0.3));
    // Busy falls from 180 to 170 while the total still rises by 90, so usage is clamped to 0.
    setTicks(100, 20, 50, 1170); // busy went back while idle advanced
    EXPECT_EQ(usage(), good(0.0));
    setTicks(300, 20, 50, 1130); // busy +200 over a total of +160 cannot be more than everything
    EXPECT_EQ(usage(), good(1.0));
    // The total falls from 1500 to 20. This reports no progress and makes these counters the new
    // baseline.
    setTicks(10, 0, 0, 10); // the total went back (a counter reset): measured again from here
    EXPECT_EQ(usage(), noProgress);
    setTicks(20, 0, 0, 30);
    // Busy rises 10 and idle 20, so usage is 10 out of a total of 30.
    EXPECT_EQ(usage(), good(10.0 / 30.0));
}

// Without the stat file the whole host reading fails: usage, memory and load are unavailable and
// the total is 0.
TEST_F(HostMetricsCollection, AFailedReadKeepsTheLastGoodCounters) {
    setTicks(100, 0, 0, 100);
    collector_.collect();
    std::filesystem::remove(proc() / "stat");
    const auto failed = collector_.collect();
    EXPECT_EQ(failed.cpuUsage,
              Measurement<double>::unavailable(MeasurementSource::hostStatistics, "host_statistics failed"));
    EXPECT_EQ(failed.memoryUsedBytes,
              Measurement<std::uint64_t>::unavailable(MeasurementSource::hostStatistics));
    EXPECT_EQ(failed.loadAverage1Minute, Measurement<double>::unavailable(MeasurementSource::hostStatistics));
    EXPECT_EQ(failed.memoryTotalBytes, 0u);
    // Compared with the counters from before the failure (100, 100): busy +50 over a total of +100
    // gives 0.5.
    setTicks(150, 0, 0, 150);
    EXPECT_EQ(collector_.collect().cpuUsage,
              Measurement<double>::good(0.5, MeasurementSource::hostStatistics));
}

// The device model reports nominal by default. Pinning its temperature at 101 moves the state to
// critical.
TEST_F(HostMetricsCollection, ThermalStateFromTheDevice) {
    startDevice();
    EXPECT_EQ(collector_.collect().thermalState, ProductThermalState::nominal);
    model_->pinTemperature(101);
    EXPECT_EQ(collector_.collect().thermalState, ProductThermalState::critical);
}

} // namespace
} // namespace orvella::test::host_metrics_collector_tests
