// Process records into counters: names, instruction counters, start times, capacity and reused identifiers.
#include <Support/SystemBridgeTest.hpp>
#include <SystemMetrics/ProcessMetricsCollector.hpp>
#include <cstring>

namespace orvella::test::process_metrics_collector_tests {
namespace {

// Every counter gets a distinct small value, so a field mapped to the wrong member shows. The
// record is value-initialised and strncpy copies at most size − 1 bytes, so the last byte stays
// zero and a long name is cut off.
OVProcessRecord record(std::int32_t pid, const char* name) {
    OVProcessRecord result{};
    result.pid = pid;
    result.parent_pid = 1;
    result.start_time_seconds = 1'797'110'919;
    result.start_time_microseconds = 250'000;
    std::strncpy(result.executable_name, name, sizeof result.executable_name - 1);
    result.user_time_nanoseconds = 7;
    result.system_time_nanoseconds = 8;
    result.wakeups = 9;
    result.bytes_read = 10;
    result.bytes_written = 11;
    result.resident_bytes = 12;
    return result;
}

// Five records go in and the empty-named one (pid 11) is dropped. Afterwards counters[1] is pid
// 12, counters[2] is pid 13 and counters[3] is pid 14.
TEST(ProcessCounters, RecordsBecomeCounters) {
    std::vector<OVProcessRecord> records{record(10, "worker"), record(11, ""), record(12, "counted"),
                                         record(13, "late"),
                                         record(14, "\xff\xfe"
                                                    "bad")};
    records[0].instructions = 500; // raw values without the flag do not count
    records[0].cycles = 600;
    records[2].instructions = 100;
    records[2].cycles = 0;
    // Once the flag is set, a zero cycle count is reported as 0 rather than as absent.
    records[2].has_instruction_counters = 1;
    records[3].start_time_microseconds = 1'000'000;

    const auto counters = ProcessMetricsCollector::counters(records);
    ASSERT_EQ(counters.size(), 4u); // the nameless record is dropped
    const auto& worker = counters[0];
    // The identity holds pid, start time and name. The parent pid and the counters are not part of
    // it.
    EXPECT_EQ(worker.identity, (ProcessIdentity{ProcessIdentity::Fields{.pid = 10,
                                                                        .startTimeSeconds = 1'797'110'919,
                                                                        .startTimeMicroseconds = 250'000,
                                                                        .executableName = "worker"}}));
    EXPECT_EQ(worker.identity.executableName(), "worker");
    EXPECT_EQ(worker.identity.bundleIdentifier(), std::nullopt);
    EXPECT_EQ(worker.parentPID, 1);
    EXPECT_EQ(worker.userTimeNanoseconds, 7u);
    EXPECT_EQ(worker.systemTimeNanoseconds, 8u);
    EXPECT_EQ(worker.wakeups, 9u);
    EXPECT_EQ(worker.bytesRead, 10u);
    EXPECT_EQ(worker.bytesWritten, 11u);
    EXPECT_EQ(worker.residentBytes, 12u);
    EXPECT_EQ(worker.instructions, std::nullopt);
    EXPECT_EQ(worker.cycles, std::nullopt);
    EXPECT_EQ(counters[1].instructions, std::optional<std::uint64_t>{100});
    EXPECT_EQ(counters[1].cycles, std::optional<std::uint64_t>{0});
    EXPECT_EQ(counters[2].identity.startTimeMicroseconds(), 999'999u);
    // Each of the two bytes that are not valid UTF-8 becomes the three-byte replacement sequence.
    // The readable rest is kept.
    EXPECT_EQ(counters[3].identity.executableName(), "\xEF\xBF\xBD\xEF\xBF\xBD"
                                                     "bad");
}

// The capacity is clamped to 1..4096: zero and negative values give 1, and 100000 gives 4096.
TEST(ProcessCounters, CapacityIsKeptWithinItsBounds) {
    EXPECT_EQ(ProcessMetricsCollector(0).maximumProcessCount(), 1);
    EXPECT_EQ(ProcessMetricsCollector(-5).maximumProcessCount(), 1);
    EXPECT_EQ(ProcessMetricsCollector(1024).maximumProcessCount(), 1024);
    EXPECT_EQ(ProcessMetricsCollector(100000).maximumProcessCount(), 4096);
}

// Every test here starts from the proc-processes tree.
class ProcessCollection : public BridgeTest {
protected:
    void SetUp() override {
        BridgeTest::SetUp();
        useProcTree("proc-processes");
    }
};

TEST_F(ProcessCollection, CapturedTreeCapacityAndNamelessRecords) {
    // A capacity of 1024 reads all four captured processes. The /proc records give the first one
    // no instruction counters.
    const auto all = ProcessMetricsCollector(1024).collect();
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[3].identity.executableName(), "qemu-system-aarch64-like-tool");
    EXPECT_EQ(all[0].instructions, std::nullopt);

    // A nameless process within the capacity costs its place: two read, one kept.
    writeProc("5/stat", "5 () S 1 1 1 0 -1 0 0 0 0 0 1 1 0 0 20 0 1 0 100 0 0\n");
    // With room for two, the nameless pid 5 uses one of the two places read and is then dropped,
    // leaving only pid 1.
    const auto two = ProcessMetricsCollector(2).collect();
    ASSERT_EQ(two.size(), 1u);
    EXPECT_EQ(two[0].identity.pid(), 1);

    std::filesystem::remove_all(proc());
    // With no /proc root at all, collect returns an empty list rather than failing.
    EXPECT_TRUE(ProcessMetricsCollector(16).collect().empty());
}

TEST_F(ProcessCollection, AReusedIdentifierIsAnotherProcess) {
    const auto before = ProcessMetricsCollector(16).collect();
    // Same pid as before, but a different name and start time, so it is a different process.
    writeProc("24926/stat", "24926 (qemu-system-aar) S 1 24920 9046 0 -1 4194304 142 0 0 0 0 0 0 0 20 0 1 0 "
                            "300001 2990080 406 18446744073709551615\n");
    const auto after = ProcessMetricsCollector(16).collect();
    // Index 2 is read identically both times, so unchanged records compare equal across
    // collections.
    EXPECT_EQ(before[2].identity, after[2].identity); // the shell, unchanged
    EXPECT_EQ(before[3].identity.pid(), after[3].identity.pid());
    EXPECT_NE(before[3].identity, after[3].identity);
}

} // namespace
} // namespace orvella::test::process_metrics_collector_tests
