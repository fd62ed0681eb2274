// Process records from captured /proc trees with the faults a live system shows, and from this machine.
#include <CSystemBridge/CSystemBridge.h>
#include <Support/SystemBridgeTest.hpp>
#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace orvella::test {
namespace {

constexpr std::uint64_t bootTime = 1797110919;
constexpr std::uint64_t nanosecondsPerTick = 10'000'000; // USER_HZ is 100 on every Linux ABI

std::vector<OVProcessRecord> readProcesses(int32_t capacity = 64) {
    std::vector<OVProcessRecord> records(static_cast<std::size_t>(capacity));
    const auto count = ov_read_processes(records.data(), capacity);
    EXPECT_GE(count, 0);
    records.resize(static_cast<std::size_t>(std::max(count, 0)));
    return records;
}

std::vector<std::string> names(const std::vector<OVProcessRecord>& records) {
    std::vector<std::string> result;
    for (const auto& record : records) {
        result.emplace_back(record.executable_name);
    }
    return result;
}

class ProcessMetrics : public BridgeTest {
protected:
    void SetUp() override {
        BridgeTest::SetUp();
        useProcTree("proc-processes");
    }
};

TEST_F(ProcessMetrics, CapturedProcessesInIdentifierOrder) {
    ASSERT_EQ(::sysconf(_SC_CLK_TCK), 100);
    const auto records = readProcesses();
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(names(records), (std::vector<std::string>{"process_api", "kworker/u32:0-ext4-rsv-conversion",
                                                        "bash", "qemu-system-aarch64-like-tool"}));

    const auto& init = records[0];
    EXPECT_EQ(init.pid, 1);
    EXPECT_EQ(init.parent_pid, 0);
    EXPECT_EQ(init.start_time_seconds, bootTime);
    EXPECT_EQ(init.start_time_microseconds, 220'000u); // 22 ticks after boot
    EXPECT_EQ(init.user_time_nanoseconds, 398 * nanosecondsPerTick);
    EXPECT_EQ(init.system_time_nanoseconds, 1502 * nanosecondsPerTick);
    EXPECT_EQ(init.wakeups, 837u);
    EXPECT_EQ(init.resident_bytes, 5055u * 4096);
    // Its I/O counters were not readable: the process stays, without I/O.
    EXPECT_EQ(init.bytes_read, 0u);
    EXPECT_EQ(init.bytes_written, 0u);
    EXPECT_EQ(init.has_instruction_counters, 0);

    const auto& kernelThread = records[1];
    EXPECT_EQ(kernelThread.resident_bytes, 0u);
    EXPECT_EQ(kernelThread.bytes_written, 6225920u);

    const auto& shell = records[2];
    EXPECT_EQ(shell.pid, 9046);
    EXPECT_EQ(shell.start_time_seconds, bootTime + 1876);
    EXPECT_EQ(shell.start_time_microseconds, 850'000u);
    EXPECT_EQ(shell.bytes_read, 118784u);
    EXPECT_EQ(shell.bytes_written, 3039232u);
}

TEST_F(ProcessMetrics, VanishedAndBrokenProcessesAreSkipped) {
    // Gone between the listing and the reads: an empty folder, a stat that ends early, a stat that is a
    // folder (reading it fails).
    std::filesystem::create_directories(proc() / "500");
    writeProc("501/stat", "501 (half) S 1 501");
    std::filesystem::create_directories(proc() / "502/stat");
    // Entries that are not processes.
    std::filesystem::create_directories(proc() / "self");
    std::filesystem::create_directories(proc() / "0");
    std::filesystem::create_directories(proc() / "-3");
    writeProc("sys/stat", "not a process");
    EXPECT_EQ(names(readProcesses()),
              (std::vector<std::string>{"process_api", "kworker/u32:0-ext4-rsv-conversion", "bash",
                                        "qemu-system-aarch64-like-tool"}));
}

TEST_F(ProcessMetrics, CommandLinesEmptyVeryLongAndRewritten) {
    const auto stat = [](int pid, const std::string& command) {
        return std::to_string(pid) + " (" + command + ") S 1 1 1 0 -1 0 0 0 0 0 1 1 0 0 20 0 1 0 100 0 0\n";
    };
    std::filesystem::remove_all(proc() / "1");
    std::filesystem::remove_all(proc() / "12");
    std::filesystem::remove_all(proc() / "9046");
    std::filesystem::remove_all(proc() / "24926");
    // A cut kernel name with an empty command line (exited, or argv wiped) keeps the kernel name.
    writeProc("100/stat", stat(100, "com.docker.back"));
    writeProc("100/cmdline", "");
    // A command line of half a mebibyte whose argv[0] is near the kernel's 128 KiB limit for one argument:
    // only argv[0] is read, and its name is cut to 63 bytes.
    writeProc("101/stat", stat(101, "very-long-tool-"));
    const std::string longName = "very-long-tool-" + std::string(100, 'x');
    writeProc("101/cmdline",
              "/" + std::string(130'000, 'd') + "/" + longName + '\0' + std::string(400'000, 'a'));
    // A title written over argv[0] does not replace a name the kernel did not cut.
    writeProc("102/stat", stat(102, "sshd"));
    writeProc("102/cmdline", std::string("sshd: user@pts/0\0\0", 18));
    // A process whose name is blank: the collector drops it, the bridge reports it.
    writeProc("103/stat", stat(103, ""));

    EXPECT_EQ(names(readProcesses()),
              (std::vector<std::string>{"com.docker.back", longName.substr(0, 63), "sshd", ""}));
}

TEST_F(ProcessMetrics, ReusedIdentifiersAndCountersThatGoBack) {
    const auto before = readProcesses();
    // The same identifier now names another process (a later start), whose counters are smaller.
    writeProc("24926/stat", "24926 (qemu-system-aar) S 1 24920 9046 0 -1 4194304 142 0 0 0 3 1 0 0 20 0 1 0 "
                            "300001 2990080 406 18446744073709551615\n");
    const auto after = readProcesses();
    ASSERT_EQ(before.size(), after.size());
    const auto& old = before.back();
    const auto& reused = after.back();
    EXPECT_EQ(old.pid, reused.pid);
    EXPECT_EQ(old.start_time_seconds, bootTime + 2249);
    EXPECT_EQ(reused.start_time_seconds, bootTime + 3000);
    EXPECT_EQ(reused.start_time_microseconds, 10'000u);
    // Reported as read; telling a new process from a counter that went back is the reader's work.
    EXPECT_EQ(reused.user_time_nanoseconds, 3 * nanosecondsPerTick);
}

TEST_F(ProcessMetrics, CapacityArgumentsAndEmptyListings) {
    OVProcessRecord records[2]{};
    EXPECT_EQ(ov_read_processes(nullptr, 2), -1);
    EXPECT_EQ(ov_read_processes(records, 0), -1);
    records[1].pid = 4242;
    ASSERT_EQ(ov_read_processes(records, 1), 1);
    EXPECT_EQ(records[0].pid, 1);
    EXPECT_EQ(records[1].pid, 4242); // beyond the count: untouched

    std::filesystem::remove_all(proc());
    std::filesystem::create_directories(proc() / "self");
    EXPECT_EQ(ov_read_processes(records, 2), -2);
    std::filesystem::remove_all(proc());
    EXPECT_EQ(ov_read_processes(records, 2), -2);
}

TEST_F(ProcessMetrics, ThisMachineLive) {
    environment_.set("ORVELLA_PROC_ROOT", std::nullopt);
    // A child whose kernel name is cut at 15 bytes: its record carries the whole name from argv[0].
    const auto program = folder_.path() / "orvella-long-named-child";
    std::filesystem::copy_file("/bin/sleep", program);
    int execution[2];
    ASSERT_EQ(::pipe2(execution, O_CLOEXEC), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::execl(program.c_str(), program.c_str(), "30", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ASSERT_GT(child, 0);
    // The pipe closes when the exec has happened.
    ::close(execution[1]);
    char byte = 0;
    ASSERT_EQ(::read(execution[0], &byte, 1), 0);
    ::close(execution[0]);
    const auto records = readProcesses(4096);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    const auto found = std::find_if(records.begin(), records.end(),
                                    [&](const OVProcessRecord& record) { return record.pid == child; });
    ASSERT_NE(found, records.end());
    EXPECT_STREQ(found->executable_name, "orvella-long-named-child");
    EXPECT_EQ(found->parent_pid, ::getpid());

    const auto self = std::find_if(records.begin(), records.end(),
                                   [](const OVProcessRecord& record) { return record.pid == ::getpid(); });
    ASSERT_NE(self, records.end());
    EXPECT_STREQ(self->executable_name, "CSystemBridgeTests");
    EXPECT_GT(self->resident_bytes, 0u);
    EXPECT_TRUE(std::is_sorted(records.begin(), records.end(),
                               [](const auto& left, const auto& right) { return left.pid < right.pid; }));
}

} // namespace
} // namespace orvella::test
